// TfrmPrincipalA, the lending program's main window: registers, left bar, dashboard, first-run
// wizard, tray and the ordered shutdown.
#pragma once

#include "AppSettingsScreen.h"
#include "ControlPanel.h"
#include "DashboardScreen.h"
#include "LoansScreen.h"
#include "MainWindow.h"
#include "WizardFlow.h"

class QSystemTrayIcon;
class Registers;
class TformBasic;
class TfrmAppConfig;
class TfrmCoisas;
class TfrmLeftBarA;
class SignInHub;
class TfrmPessoas;

class TfrmPrincipalA : public TfrmPrincipal {
    Q_OBJECT
  public:
    explicit TfrmPrincipalA(TShellOptions aOptions, QWidget* aParent = nullptr);
    ~TfrmPrincipalA() override;

    // The main start-up sequence (runs the base one first).
    void FormCreate() override;
    void dockControlPanel() override;
    // The dashboard's "Coisas" button: the things screen, created and docked the first time,
    // with its button in the session "Principal". Nobody signed in: a word on signing in.
    void OpenCoisas();
    // The dashboard's "Pessoas" button: the people screen, created and docked the first
    // time, with its button in the session "Principal". Nobody signed in: a word on signing
    // in.
    void OpenPessoas();
    // The dashboard's "Emprestimos" button: the loans screen, created and docked the first
    // time, with its button in the session "Principal". Nobody signed in: a word on signing in.
    void OpenEmprestimos();
    TfrmEmprestimos* loansScreen() const { return FEmprestimosScreen; }
    void LockApp(bool aLock) override;

    void StartFirstRunWizard();
    // Finishes the first-run wizard as its "Finalizar" would.
    void WizardFinish();
    bool AskStartPassword();
    // Tests answer the start password instead of the dialog.
    void set_p_StartPasswordAsker(std::function<bool(const QString&)> a) {
        FAskStartPassword = std::move(a);
    }
    // The sign-in side: the store's users, the sign-in screens, the other programs' messages.
    SignInHub* signIn() const { return FSignIn; }
    // The first-run wizard's flow, once started; its window while it is up.
    WizardFlow* wizardFlow() const { return FWizardFlow.get(); }
    TfrmWizard* wizardWindow() const { return FWizardFlow ? FWizardFlow->window() : nullptr; }
    void RestoreFromTray();
    void PrepareClose(const QString& aMode);
    // "Fechar e Sair": asks for the real exit.
    void RequestExit();
    // A second start of the program handed over its command line.
    void OnSecondInstance(const QStringList& aArguments);
    // An end asked from outside the window (a signal, the desktop session ending): the
    // ordered shutdown, as soon as no dialog of the program waits for an answer. Before
    // the start-up sequence is over it runs at its end.
    void EndSession();
    // The same when the event loop has already stopped (the application is quitting).
    void EndBeforeQuit();
    // The desktop session is ending: from now on a close ends the program.
    void SessionEnding();
    // The ordered shutdown ran: the process should end.
    bool p_ShutDown() const { return FShutDown; }

    bool p_Cancelar() const { return FWizardFlow && FWizardFlow->p_Cancelar(); }
    bool p_Closed() const { return FClosed; }
    bool p_Locked() const { return FLocked; }
    QSystemTrayIcon* tray() const { return jvTray1; }
    bool trayAvailable() const;
    TfrmAppConfig* appConfig() const { return FAppConfig; }
    TfrmApresentaA* dashboard() const { return FDashboard; }
    // The registers, from the start-up step that opens them to the end of the shutdown.
    Registers* registers() const { return FRegisters.get(); }
    // The lines the close splash showed at the last shutdown.
    const QStringList& closeLines() const { return FCloseLines; }
    // The lines the dashboard's start-up showed on the splash.
    const QStringList& startLines() const { return FStartLines; }

    QMenu* pmTray;
    QAction *actRestaurar, *actTrayFecharSair;

  protected:
    void closeEvent(QCloseEvent* aEvent) override;
    void OnMinimize() override;
    void OnRestore() override;

  private:
    bool RequireSignIn(const QString& aPurpose);
    void ShowInPrincipal(QWidget* aScreen, const QString& aCaption, const QString& aHint);
    void SeedCep();
    void WizardEnded(bool aCancelled);
    void ApplyMailLimits();
    void WireDashboard(TfrmApresentaA* aDashboard);
    void ShutDown();

    QSystemTrayIcon* jvTray1 = nullptr;
    QString FUserPass;
    bool FClosed = false;
    bool FLocked = false;
    bool FStarted = false;        // the start-up sequence is over
    bool FEndPending = false;     // an end was asked for while starting
    bool FSessionEnding = false;  // the session or a signal is ending the program
    bool FShutDown = false;       // the ordered shutdown ran
    QPointer<TfrmAppConfig> FAppConfig;
    ControlPanel FPanel;
    QPointer<TfrmApresentaA> FDashboard;
    QPointer<TfrmPessoas> FPessoasScreen;
    QPointer<TfrmEmprestimos> FEmprestimosScreen;
    std::unique_ptr<WizardFlow> FWizardFlow;
    SignInHub* FSignIn;
    QPointer<TfrmCoisas> FCoisasScreen;
    std::function<bool(const QString&)> FAskStartPassword;
    std::unique_ptr<Registers> FRegisters;
    QStringList FCloseLines;
    QStringList FStartLines;
};
