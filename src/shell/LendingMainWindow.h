// TfrmPrincipalA, the lending program's main window: registers, left bar, dashboard, first-run
// wizard, tray and the ordered shutdown.
#pragma once

#include "AppSettingsScreen.h"
#include "ControlPanel.h"
#include "DashboardScreen.h"
#include "LendingScreens.h"
#include "LoansScreen.h"
#include "MainWindow.h"
#include "ProgramEnd.h"
#include "StartGate.h"

class TDesktopNotifier;
class Registers;
class TformBasic;
class TfrmAppConfig;
class TfrmCoisas;
class TfrmLeftBarA;
class SignInHub;
class TfrmPessoas;
class TrayIcon;

class TfrmPrincipalA : public TfrmPrincipal {
    Q_OBJECT
  public:
    explicit TfrmPrincipalA(TShellOptions aOptions, QWidget* aParent = nullptr);
    ~TfrmPrincipalA() override;

    // The main start-up sequence (runs the base one first).
    void FormCreate() override;
    void dockControlPanel() override;
    // The dashboard's buttons "Coisas", "Pessoas" and "Emprestimos".
    void OpenCoisas() { FScreens.OpenCoisas(); }
    void OpenPessoas() { FScreens.OpenPessoas(); }
    void OpenEmprestimos() { FScreens.OpenEmprestimos(); }
    TfrmEmprestimos* loansScreen() const { return FScreens.FEmprestimosScreen; }
    void LockApp(bool aLock) override;

    void StartFirstRunWizard() { FGate.StartFirstRunWizard(); }
    // Finishes the first-run wizard as its "Finalizar" would.
    void WizardFinish();
    bool AskStartPassword() { return FGate.AskStartPassword(); }
    // Tests answer the start password instead of the dialog.
    void set_p_StartPasswordAsker(std::function<bool(const QString&)> a) {
        FGate.set_p_StartPasswordAsker(std::move(a));
    }
    // The sign-in side: the store's users, the sign-in screens, the other programs' messages.
    SignInHub* signIn() const { return FSignIn; }
    // The first-run wizard's flow, once started; its window while it is up.
    WizardFlow* wizardFlow() const { return FGate.flow(); }
    TfrmWizard* wizardWindow() const { return FGate.flow() ? FGate.flow()->window() : nullptr; }
    void RestoreFromTray();
    // Stops the services and lets the window close: "Can" closes it now, "OnlyClose" at the
    // next close.
    void PrepareClose(const QString& aMode) { FEnd.PrepareClose(aMode); }
    // "Fechar e Sair": asks for the real exit.
    void RequestExit();
    // A second start of the program handed over its command line.
    void OnSecondInstance(const QStringList& aArguments);
    // An end asked from outside the window (a signal, the desktop session ending).
    void EndSession() { FEnd.EndSession(); }
    void EndBeforeQuit() { FEnd.EndBeforeQuit(); }
    void SessionEnding() { FEnd.SessionEnding(); }
    // The ordered shutdown ran: the process should end.
    bool p_ShutDown() const { return FEnd.shutDown(); }

    bool p_Cancelar() const { return FGate.flow() && FGate.flow()->p_Cancelar(); }
    bool p_Closed() const { return FClosed; }
    bool p_Locked() const { return FLocked; }
    TrayIcon* tray() const { return FTray; }
    TfrmAppConfig* appConfig() const { return FAppConfig; }
    TfrmApresentaA* dashboard() const { return FDashboard; }
    // The registers, from the start-up step that opens them to the end of the shutdown.
    Registers* registers() const { return FRegisters.get(); }
    // The lines the close splash showed at the last shutdown.
    const QStringList& closeLines() const { return FCloseLines; }
    // The lines the dashboard's start-up showed on the splash.
    const QStringList& startLines() const { return FStartLines; }

  protected:
    friend class ProgramEnd;
    void closeEvent(QCloseEvent* aEvent) override;
    void OnMinimize() override;
    void OnRestore() override;

  private:
    void ApplyMailLimits();
    void WireDashboard(TfrmApresentaA* aDashboard);

    TrayIcon* FTray;
    TDesktopNotifier* FNotifier = nullptr;
    bool FClosed = false;
    bool FLocked = false;
    QPointer<TfrmAppConfig> FAppConfig;
    ControlPanel FPanel;
    LendingScreens FScreens;
    ProgramEnd FEnd;
    QPointer<TfrmApresentaA> FDashboard;
    StartGate FGate;
    SignInHub* FSignIn;
    std::unique_ptr<Registers> FRegisters;
    QStringList FCloseLines;
    QStringList FStartLines;
};
