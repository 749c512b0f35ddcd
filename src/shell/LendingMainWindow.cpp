/*
 * Builds the lending program's main window on top of the base window's start-up. FormCreate first
 * runs the base sequence, then sets up the user store and sign-in, the left bar, the registers,
 * the mail quotas and the dashboard, and at the end asks the start gate whether the program may
 * run. FPanel, FScreens, FEnd and FGate are held by value and each take the window by reference;
 * they handle, in that order, the control panel, the lending screens, the ordered shutdown, and
 * the first-run and start-password gate. Closing takes two steps: the close box only stows the
 * window in the tray unless FCanClose holds "Can", which RequestExit, the tray's exit and a
 * refused start set beforehand. The connectivity thread is stopped while the window is minimized
 * or stowed, and started again when it comes back.
 */
#include "LendingMainWindow.h"

#include "Alert.h"
#include "AppSettingsScreen.h"
#include "BasicSettingsScreen.h"
#include "Clock.h"
#include "Connectivity.h"
#include "DashboardScreen.h"
#include "DesktopNotifier.h"
#include "DockArea.h"
#include "Globals.h"
#include "Identity.h"
#include "LeftBar.h"
#include "LocaleText.h"
#include "LogFile.h"
#include "MailQuotaCalendar.h"
#include "MailSettings.h"
#include "PostalCodeSeed.h"
#include "ProfileStore.h"
#include "Registers.h"
#include "ReminderSettings.h"
#include "Routines.h"
#include "SignInHub.h"
#include "SmtpSettings.h"
#include "Splash.h"
#include "TrayIcon.h"
#include "WindowSessions.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>

using quillo::AppTitle;
using quillo::Closing;
using quillo::CollectionMailFooter;
using quillo::CompanyCaption;
using quillo::CrashReportShown;
using quillo::Creating;
using quillo::DockInto;
using quillo::FlushLog;
using quillo::Folders;
using quillo::FolderSet;
using quillo::ForceFolders;
using quillo::MessageMailFooter;

namespace {
// FCanClose must hold this value for closeEvent to really close the window. The base BaseClose
// compares against the same literal.
const QString kCan = QStringLiteral("Can");
// The session-bar session that holds the dashboard's button and the lending screens' buttons.
const QString kPrincipalSession = QStringLiteral("Principal");

}  // namespace

// FGate gets a test that reports true once the ordered end has begun or the window is closed. The
// tray gets the two ways out of it: restore and real exit.
TfrmPrincipalA::TfrmPrincipalA(TShellOptions aOptions, QWidget* aParent)
    : TfrmPrincipal(std::move(aOptions), aParent),
      FTray(new TrayIcon(
          this, [this] { RestoreFromTray(); }, [this] { RequestExit(); })),
      FPanel(*this),
      FScreens(*this),
      FEnd(*this),
      FGate(*this, [this] { return FEnd.ending() || FClosed; }),
      FSignIn(new SignInHub(this)) {
    // "Fechar e Sair" sets "Can" before closing, so the window really closes instead of going to
    // the tray.
    connect(actFecharSair, &QAction::triggered, this, &TfrmPrincipalA::RequestExit);
    // "Sobre" opens the control-panel session, shows its "Sobre" button, and brings forward every
    // button named "Sobre" in whatever session is current.
    connect(actSobre, &QAction::triggered, this, [this] {
        dockControlPanel();
        FSessionManager->ButtonShow(FCPanel, QStringLiteral("Sobre"), true);
        if (FSessionManager->p_Session())
            for (const auto& b : FSessionManager->p_Session()->buttons())
                if (b->p_Name() == QLatin1String("Sobre")) b->BringForward();
    });
}

TfrmPrincipalA::~TfrmPrincipalA() {
    // The loans screen works on the registers, which go before the window's children.
    delete FScreens.FEmprestimosScreen.data();
    FGate.release();
    delete FSignIn;  // before the store it listens to
}

// Ends early through PrepareClose when the gate refuses or an end was asked during start-up.
// Otherwise it ends by showing the tray icon.
void TfrmPrincipalA::FormCreate() {
    // Whichever way the start-up ends, its entries reach the file together, then.
    const auto flushLog = qScopeGuard([] { FlushLog(); });
    // The base start-up goes first. It sets up the folders, FSmtp, the alerts and the session
    // manager, all of which are used below.
    TfrmPrincipal::FormCreate();
    // Creating stays true until the gate has been asked, so other code can tell that start-up is
    // still running.
    Creating = true;
    setWindowTitle(CompanyCaption + QStringLiteral(" - ") + AppTitle);
    FClosed = false;
    FSignIn->listen();
    const FolderSet& f = Folders();

    // Made only once. The settings screen is kept hidden and lives in the work area until the
    // control panel shows it.
    if (!FAppConfig) {
        FAppConfig = new TfrmAppConfig(FOptions.Cameras, DockPanelWorks);
        FAppConfig->inicializar(f.AppFolder);
        FAppConfig->hide();
        // New quiet hours hold for the next booking at once.
        connect(FAppConfig, &TfrmAppConfig::reminderSettingsChanged, this, [this] {
            if (FRegisters) FRegisters->calendar().set_p_QuietHours(quillo::Reminders().quiet);
        });
    }
    // Builds the control folder under the user's documents folder. ForceFolders then creates it if
    // it is missing.
    Folders().ControlFolder =
        f.DocumentsFolder + QStringLiteral("/Tervia/") + AppTitle + QStringLiteral("/FControle");
    ForceFolders(Folders().ControlFolder);

    // The user store, its notifications, and this program's entry in it.
    OpenUserStore();
    // OpenUserStore returns at once when the base start-up already made the store. It only builds
    // the store here if that base step was skipped because an earlier step threw.
    FSignIn->OpenStore(*FUserInfo);

    // Until an exit path sets "Can", a close request during or after start-up only stows the
    // window.
    FCanClose = QStringLiteral("No");
    CollectionMailFooter();
    MessageMailFooter();

    // The left bar with the basic settings (which settle the data folders) and the sign-in.
    auto* leftBar = new TfrmLeftBarA(DockPanelUtils);
    FLeftBar = leftBar;
    leftBar->setScreen(QStringLiteral("Configuração básica"),
                       [](QWidget* aOwner) -> QWidget* { return new TfrmBasicConfigA(aOwner); });
    // The second callback hides the three lending screens' buttons in the main session and brings
    // the dashboard's button forward. It does nothing before the session manager exists.
    FSignIn->WireLeftBar(
        leftBar, [this](bool aLogado) { setLogado(aLogado); },
        [this] {
            if (!FSessionManager) return;
            for (const char* screen : {"Coisas", "Pessoas", "Emprestimos"})
                FSessionManager->ButtonShow(kPrincipalSession, QString::fromLatin1(screen), false);
            FSessionManager->ButtonShow(kPrincipalSession, QStringLiteral("Apresentação"), true);
        });
    leftBar->MostraForm(DockPanelUtils->widget());
    leftBar->Docar(QStringLiteral("Configuração básica"), QString());
    leftBar->Docar(QStringLiteral("Login"), QString());
    // Start-up always begins signed out, which clears SignedIn and the user label.
    setLogado(false);
    leftBar->pgcUtilities->setCurrentIndex(0);

    quillo::SeedPostalCodes(this);
    // Made only if absent. The loans history is read in the background, so LendingScreens::Open
    // may have to wait for it.
    if (!FRegisters)
        FRegisters = std::make_unique<Registers>(Folders(), Registers::LoansReading::InBackground);

    FPanel.MakeSmtpScreen(*FSmtp);
    // Runs before startCalendar, so the calendar starts with the quotas of the chosen SMTP preset.
    ApplyMailLimits();
    // An account changed now (the first-run wizard's, the SMTP screen's) sends within its own
    // quotas from now on, not from the next start.
    connect(FSmtp.get(), &TSMTPConfig::settingsAccepted, this, [this] {
        ApplyMailLimits();
        if (FRegisters) {
            FRegisters->calendar().set_p_MaxEmailHora(FAppConfig->maxMailHora());
            FRegisters->calendar().set_p_MaxEmailDia(FAppConfig->maxMailDia());
        }
    });

    // The calendar starts with today's date and the configured daily and hourly mail caps.
    FRegisters->startCalendar(FAppConfig->maxMailDia(), FAppConfig->maxMailHora(),
                              quillo::ShortDateText(quillo::Today()));

    auto* dashboard =
        new TfrmApresentaA(*FRegisters, FSmtp.get(), f.AppFolder, f.ShareFolder, DockPanelWorks);
    WireDashboard(dashboard);
    FDashboard = dashboard;
    DockInto(dashboard, DockPanelWorks);
    dashboard->show();
    // Creates the "Principal" session. The lending screens add their buttons to it later.
    AddSession(kPrincipalSession, QStringLiteral("Sessão Principal"), -1);
    AddSessionButton(kPrincipalSession, QStringLiteral("Apresentação"),
                     QStringLiteral("Tela de Boas Vindas"), dashboard, popupOpenedWindows, false,
                     false);
    {
        // The splash exists only when the options ask for it. The hooks still record each line in
        // FStartLines without one.
        std::unique_ptr<TformSplash> splash;
        if (FOptions.ShowSplash) {
            splash = std::make_unique<TformSplash>();
            splash->ShowProgress(true);
            splash->ShowInfo(true);
            splash->ShowIcon(true);
            splash->ShowWelcome(true);
            splash->show();
        }
        TformSplash* s = splash.get();
        dashboard->hooks().splashLine = [this, s](const QString& aLine) {
            FStartLines << aLine;
            if (!s) return;
            s->AddInfo(aLine);
            s->Repaint();
        };
        dashboard->hooks().splashProgress = [s](int aValue) {
            if (s) s->SplashProgress->setValue(aValue);
        };
        // The dashboard's start-up reports through the hooks. They are cleared right after,
        // because they hold the splash pointer, and the splash is destroyed at the end of this
        // block.
        dashboard->FormCreate(CrashReportShown);
        dashboard->hooks().splashLine = {};
        dashboard->hooks().splashProgress = {};
    }

    // The gate decides whether start-up goes on. A false from Pass counts as refused.
    const bool refused = !FGate.Pass();
    Creating = false;
    // Reports whether an end was asked while start-up was running.
    const bool endAsked = FEnd.StartUpOver();
    if (refused || endAsked) {
        // Ends here, in order; the caller sees p_ShutDown() and never runs the event loop.
        FCanClose = kCan;
        PrepareClose(kCan);
        return;
    }
    // Reached only when the program keeps running.
    FTray->show();
}

// A negative preset index means no SMTP preset is chosen, and then the configured limits stay as
// they are. Otherwise MailLimits fills both caps for the preset, and they are handed to the
// settings screen.
void TfrmPrincipalA::ApplyMailLimits() {
    const int preset = FSmtp->fields().SMTPTypeIndex;
    if (preset < 0) return;
    int perHour = 0, perDay = 0;
    TSMTPConfig::MailLimits(preset, perHour, perDay);
    FAppConfig->setMailLimits(perHour, perDay);
}

// Adds the control-panel session (AddSession returns -1 without a session manager) and then opens
// the panel's screens in it.
void TfrmPrincipalA::dockControlPanel() {
    FCPanel = QStringLiteral("Painel de Controle");
    FCPanelDesc = QStringLiteral("Sessão de configuração");
    AddSession(FCPanel, FCPanelDesc, -1);
    FPanel.Open(FCPanel, *FAlerts, FConexao, *FSmtp, FAppConfig);
}

// Records the state for p_Locked before the base disables the window's controls.
void TfrmPrincipalA::LockApp(bool aLock) {
    FLocked = aLock;
    TfrmPrincipal::LockApp(aLock);
}

// Does nothing while no wizard flow has been started.
void TfrmPrincipalA::WizardFinish() {
    if (WizardFlow* flow = FGate.flow()) flow->Finish();
}

void TfrmPrincipalA::RequestExit() {
    FCanClose = kCan;
    close();
}

// Turns the background connectivity work back on before the window comes back. The remembered
// position is applied last, so it is the one that wins.
void TfrmPrincipalA::RestoreFromTray() {
    if (FConnectivity) FConnectivity->set_p_CanThread(true);
    showNormal();
    raise();
    activateWindow();
    RestoreLastPosition();
}

// The second instance's arguments are not used. It only brings this window forward and says an
// instance is already running.
void TfrmPrincipalA::OnSecondInstance(const QStringList&) {
    RestoreFromTray();
    if (FAlerts)
        FAlerts->showAlert(QStringLiteral("Já existe uma instância deste aplicativo em execução"),
                           talInformation);
}

void TfrmPrincipalA::OnMinimize() {
    if (FConnectivity) FConnectivity->set_p_CanThread(false);
}

void TfrmPrincipalA::OnRestore() {
    if (FConnectivity) FConnectivity->set_p_CanThread(true);
}

// Closing is set even when the close only stows the window.
void TfrmPrincipalA::closeEvent(QCloseEvent* aEvent) {
    Closing = true;
    if (FCanClose != kCan) {
        // The close box keeps the program running in the tray.
        if (FConnectivity) FConnectivity->set_p_CanThread(false);
        aEvent->ignore();
        TrayIcon::StowWindow(*this);
        return;
    }
    aEvent->accept();
    // Close runs only when the ordered shutdown has not already run, for example after a refused
    // start went through PrepareClose.
    if (!FEnd.shutDown()) FEnd.Close();
}

// Gives the dashboard its ways into the window: open a screen, open the control panel, exit,
// notify, and two queries.
void TfrmPrincipalA::WireDashboard(TfrmApresentaA* aDashboard) {
    auto& h = aDashboard->hooks();
    h.openScreen = [this](const QString& aName) { FScreens.Open(aName); };
    h.controlPanel = [this] {
        dockControlPanel();
        popupOpenedWindows->close();
    };
    h.exit = [this] { RequestExit(); };
    // The desktop notifier is made and starts listening only once, even if the dashboard is wired
    // again.
    if (!FNotifier) {
        FNotifier = new TDesktopNotifier(quillo::Folders().AppFolder, this);
        FNotifier->listen();
        // A click on one of the program's notifications: the window, at the dashboard.
        connect(FNotifier, &TDesktopNotifier::activated, this, [this] {
            RestoreFromTray();
            if (FSessionManager)
                FSessionManager->ButtonShow(kPrincipalSession, QStringLiteral("Apresentação"),
                                            true);
        });
    }
    // Tries in turn the desktop notification, then the tray message, then an in-program alert. The
    // alert is used only when both of the others fail.
    h.notify = [this](const QString& aTitle, const QString& aText) {
        // Turned off: said inside the program only.
        if (!FNotifier->enabled()) {
            if (FAlerts) FAlerts->showAlert(aText, talInformation);
            return;
        }
        if (FNotifier->notify(aTitle, aText)) return;
        if (!FTray->notify(aTitle, aText) && FAlerts) FAlerts->showAlert(aText, talInformation);
    };
    // False while no wizard has been started or its window is hidden.
    h.wizardVisible = [this] { return wizardWindow() && wizardWindow()->isVisible(); };
    // Falls back to default rest settings when the settings screen no longer exists.
    h.restSettings = [this] { return FAppConfig ? FAppConfig->restSettings() : TRestSettings(); };
}
