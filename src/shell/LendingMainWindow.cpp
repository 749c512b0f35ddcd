#include "LendingMainWindow.h"

#include <QPlainTextEdit>
#include "AboutScreen.h"
#include "Alert.h"
#include "AlertSettingsScreen.h"
#include "AppSettingsScreen.h"
#include "BaseScreen.h"
#include "BasicSettingsScreen.h"
#include "Clock.h"
#include "CloseProgress.h"
#include "ConnectionWindow.h"
#include "Connectivity.h"
#include "DashboardScreen.h"
#include "DockArea.h"
#include "Exceptions.h"
#include "Globals.h"
#include "Identity.h"
#include "LeftBar.h"
#include "LoansScreen.h"
#include "LocaleText.h"
#include "LogFile.h"
#include "MailSettings.h"
#include "PeopleScreen.h"
#include "ProfileStore.h"
#include "Questions.h"
#include "Registers.h"
#include "RegistrationPanel.h"
#include "Routines.h"
#include "SignInHub.h"
#include "SignInState.h"
#include "SmtpSettings.h"
#include "SmtpSettingsWindow.h"
#include "Splash.h"
#include "ThingsScreen.h"
#include "WindowSessions.h"
#include "WindowUtil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

using quillo::AppTitle;
using quillo::Closing;
using quillo::CompanyCaption;
using quillo::CrashReportShown;
using quillo::Creating;
using quillo::ExceptionHandler;
using quillo::FlushLog;
using quillo::Folders;
using quillo::FolderSet;
using quillo::ForceFolders;
using quillo::SignedIn;

namespace {
const QString kCan = QStringLiteral("Can");
const QString kPrincipalSession = QStringLiteral("Principal");

}  // namespace

TfrmPrincipalA::TfrmPrincipalA(TShellOptions aOptions, QWidget* aParent)
    : TfrmPrincipal(std::move(aOptions), aParent), FPanel(*this), FSignIn(new SignInHub(this)) {
    jvTray1 = new QSystemTrayIcon(this);
    jvTray1->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    jvTray1->setToolTip(AppTitle);
    pmTray = new QMenu(this);
    actRestaurar = pmTray->addAction(QStringLiteral("Restaurar"));
    pmTray->addSeparator();
    actTrayFecharSair = pmTray->addAction(QStringLiteral("Fechar e Sair"));
    jvTray1->setContextMenu(pmTray);
    connect(actRestaurar, &QAction::triggered, this, &TfrmPrincipalA::RestoreFromTray);
    connect(actTrayFecharSair, &QAction::triggered, this, &TfrmPrincipalA::RequestExit);
    connect(actFecharSair, &QAction::triggered, this, &TfrmPrincipalA::RequestExit);
    connect(jvTray1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason aReason) {
                if (aReason == QSystemTrayIcon::DoubleClick || aReason == QSystemTrayIcon::Trigger)
                    RestoreFromTray();
            });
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
    delete FEmprestimosScreen.data();
    FWizardFlow.reset();
    delete FSignIn;  // before the store it listens to
}

bool TfrmPrincipalA::trayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TfrmPrincipalA::FormCreate() {
    // Whichever way the start-up ends, its entries reach the file together, then.
    const auto flushLog = qScopeGuard([] { FlushLog(); });
    TfrmPrincipal::FormCreate();
    Creating = true;
    setWindowTitle(CompanyCaption + QStringLiteral(" - ") + AppTitle);
    FClosed = false;
    FSignIn->listen();
    const FolderSet& f = Folders();

    if (!FAppConfig) {
        FAppConfig = new TfrmAppConfig(FOptions.Cameras, DockPanelWorks);
        FAppConfig->inicializar(f.AppFolder);
        FAppConfig->hide();
    }
    Folders().ControlFolder =
        f.DocumentsFolder + QStringLiteral("/Tervia/") + AppTitle + QStringLiteral("/FControle");
    ForceFolders(Folders().ControlFolder);

    // The user store, its notifications, and this program's entry in it.
    OpenUserStore();
    FSignIn->OpenStore(*FUserInfo);

    FCanClose = QStringLiteral("No");
    CollectionMailFooter();
    MessageMailFooter();

    // The left bar with the basic settings (which settle the data folders) and the sign-in.
    auto* leftBar = new TfrmLeftBarA(DockPanelUtils);
    FLeftBar = leftBar;
    leftBar->setScreen(QStringLiteral("Configuração básica"),
                       [](QWidget* aOwner) -> QWidget* { return new TfrmBasicConfigA(aOwner); });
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
    setLogado(false);
    leftBar->pgcUtilities->setCurrentIndex(0);

    SeedCep();
    if (!FRegisters) FRegisters = std::make_unique<Registers>(Folders());

    FPanel.MakeSmtpScreen(*FSmtp);
    ApplyMailLimits();

    FRegisters->startCalendar(FAppConfig->maxMailDia(), FAppConfig->maxMailHora(),
                              quillo::ShortDateText(quillo::Today()));

    auto* dashboard =
        new TfrmApresentaA(*FRegisters, FSmtp.get(), f.AppFolder, f.ProgramFolder, DockPanelWorks);
    WireDashboard(dashboard);
    FDashboard = dashboard;
    DockInto(dashboard, DockPanelWorks);
    dashboard->show();
    AddSession(kPrincipalSession, QStringLiteral("Sessão Principal"), -1);
    AddSessionButton(kPrincipalSession, QStringLiteral("Apresentação"),
                     QStringLiteral("Tela de Boas Vindas"), dashboard, popupOpenedWindows, false,
                     false);
    {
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
        dashboard->FormCreate(CrashReportShown);
        dashboard->hooks().splashLine = {};
        dashboard->hooks().splashProgress = {};
    }

    const bool known = QFile::exists(f.UserStoreFolder + QStringLiteral("/UserInfo.iniEx")) &&
                       FUserInfo->GetUsersAppsA(AppTitle) >= 0;
    if (known) {
        LockApp(false);
    } else {
        LockApp(true);
        StartFirstRunWizard();
    }
    // The program password stored by the wizard is asked for at every start.
    FUserPass = known ? FSignIn->users().currentApp.FAppPass : QString();
    const bool refused =
        !FUserPass.isEmpty() && FUserPass != QLatin1String("None") && !AskStartPassword();
    Creating = false;
    FStarted = true;
    if (refused || FEndPending) {
        // Ends here, in order; the caller sees p_ShutDown() and never runs the event loop.
        FCanClose = kCan;
        PrepareClose(kCan);
        return;
    }
    if (trayAvailable()) jvTray1->show();
}

void TfrmPrincipalA::SeedCep() {
    try {
        FolderSet& f = Folders();
        f.CepFolder = f.UserStoreFolder + QStringLiteral("/cep");
        if (!ForceFolders(f.CepFolder)) throw std::runtime_error("cep");
        if (!QFile::exists(f.CepFolder + QStringLiteral("/ac.cep"))) {
            const QStringList copied = CopyFilesWithWindow(
                f.ProgramFolder + QStringLiteral("cep"), f.CepFolder, QStringLiteral("*.*"), this);
            for (const QString& line : copied)
                if (line.startsWith(QLatin1String("Erro"))) throw std::runtime_error("cep");
        }
    } catch (...) {
        ExceptionHandler().set_iLogString(QStringLiteral("Exceção ao mover arquivos de cep"));
    }
}

void TfrmPrincipalA::ApplyMailLimits() {
    const int preset = FSmtp->fields().SMTPTypeIndex;
    if (preset < 0) return;
    int perHour = 0, perDay = 0;
    TSMTPConfig::MailLimits(preset, perHour, perDay);
    FAppConfig->setMailLimits(perHour, perDay);
}

void TfrmPrincipalA::dockControlPanel() {
    FCPanel = QStringLiteral("Painel de Controle");
    FCPanelDesc = QStringLiteral("Sessão de configuração");
    AddSession(FCPanel, FCPanelDesc, -1);
    FPanel.Open(FCPanel, *FAlerts, FConexao, *FSmtp, FAppConfig);
}

// The lending screens work on the signed-in user's records: without one, say where to sign in.
bool TfrmPrincipalA::RequireSignIn(const QString& aPurpose) {
    if (SignedIn) return true;
    Questions::Inform(
        this, AppTitle,
        QStringLiteral("Entre com o seu usuário no painel \"Login\", à esquerda, para ") +
            aPurpose + QLatin1Char('.'));
    if (auto& dock = FSignIn->users().dock) dock(QStringLiteral("Login"), QString());
    return false;
}

void TfrmPrincipalA::ShowInPrincipal(QWidget* aScreen, const QString& aCaption,
                                     const QString& aHint) {
    WindowOpenedMessage(99);
    aScreen->show();
    AddSessionButton(kPrincipalSession, aCaption, aHint, aScreen, popupOpenedWindows, false, false);
    aScreen->raise();
}

void TfrmPrincipalA::OpenPessoas() {
    if (!RequireSignIn(QStringLiteral("registrar e procurar as pessoas"))) return;
    if (!FPessoasScreen) {
        TPeopleScreenContext ctx = TPeopleScreenContext::of(*FRegisters);
        ctx.signedIn = [this] {
            const TRegUser* u = FSignIn->users().userByLogin(SignedInLogin);
            return TSignedInPerson{SignedInLogin, u ? u->FUserName : QString(),
                                   u && !u->FUserEmail.isEmpty() ? u->FUserEmail : SignedInEmail};
        };
        FPessoasScreen = new TfrmPessoas(std::move(ctx), DockPanelWorks);
        DockInto(FPessoasScreen.data(), DockPanelWorks);
    }
    ShowInPrincipal(FPessoasScreen.data(), QStringLiteral("Pessoas"),
                    QStringLiteral("Controle de pessoas"));
}

void TfrmPrincipalA::OpenEmprestimos() {
    if (!RequireSignIn(QStringLiteral("registrar e acompanhar empréstimos"))) return;
    if (!FEmprestimosScreen) {
        FEmprestimosScreen = new TfrmEmprestimos(FRegisters->emprestimos(), FRegisters->coisas(),
                                                 FRegisters->pessoas(), FRegisters->calendar(),
                                                 FSmtp.get(), DockPanelWorks);
        DockInto(FEmprestimosScreen.data(), DockPanelWorks);
        FEmprestimosScreen->hooks().openPeople = [this] { OpenPessoas(); };
        if (TfrmApresentaA* dashboard = FDashboard) {
            auto& lh = FEmprestimosScreen->hooks();
            lh.activity = [dashboard](const QString& aLine) {
                dashboard->mmoAtividade->appendPlainText(aLine);
            };
            lh.threadTimeAdd = [dashboard](const QString& aTime) {
                try {
                    dashboard->ThreadTimeAdd(aTime);
                } catch (const std::exception&) {
                    // a loan without a valid send time has nothing to schedule
                }
            };
            lh.startOverduePass = [dashboard] { dashboard->service().RunPass(SignedInLogin); };
            lh.overdueTimer = [dashboard](bool aOn) {
                if (aOn)
                    dashboard->tmrAtrazados.start();
                else
                    dashboard->tmrAtrazados.stop();
            };
            lh.summaryClear = [dashboard] {
                QTimer::singleShot(0, dashboard, &TfrmApresentaA::FillSummary);
            };
        }
        // The things screen opened from here registers a thing and comes back.
        FEmprestimosScreen->hooks().openThings = [this] {
            OpenCoisas();
            if (!FCoisasScreen) return;
            FCoisasScreen->set_p_VoltarParaEmprestimo(true, [this] { OpenEmprestimos(); });
            FCoisasScreen->ShowCadastro();
        };
    } else {
        // Another user may have signed in, and the other screens may have changed the lists.
        FEmprestimosScreen->FormShow();
    }
    ShowInPrincipal(FEmprestimosScreen.data(), QStringLiteral("Emprestimos"),
                    QStringLiteral("Controle de empréstimos"));
}

void TfrmPrincipalA::OpenCoisas() {
    if (!RequireSignIn(QStringLiteral("registrar e procurar suas coisas"))) return;
    if (!FCoisasScreen) {
        FCoisasScreen = new TfrmCoisas(*FRegisters, DockPanelWorks);
        DockInto(FCoisasScreen.data(), DockPanelWorks);
    }
    ShowInPrincipal(FCoisasScreen.data(), QStringLiteral("Coisas"),
                    QStringLiteral("Controle de coisas"));
}

void TfrmPrincipalA::LockApp(bool aLock) {
    FLocked = aLock;
    TfrmPrincipal::LockApp(aLock);
}

void TfrmPrincipalA::StartFirstRunWizard() {
    WizardFlow::Hooks hooks;
    hooks.nameTaken = [this](const QString& aNome) {
        if (!FAlerts) return;
        FAlerts->setNome(aNome);
        FAlerts->writeIni();
    };
    hooks.ended = [this](bool aCancelled) { WizardEnded(aCancelled); };
    hooks.ending = [this] { return FSessionEnding || FClosed; };
    FWizardFlow = std::make_unique<WizardFlow>(FSignIn->users(), *FSmtp, std::move(hooks));
    FWizardFlow->Start();
}

void TfrmPrincipalA::WizardFinish() {
    if (FWizardFlow) FWizardFlow->Finish();
}

void TfrmPrincipalA::WizardEnded(bool aCancelled) {
    if (aCancelled) {
        FCanClose = kCan;
        PrepareClose(kCan);
        return;
    }
    LockApp(false);
    show();
    raise();
    activateWindow();
}

bool TfrmPrincipalA::AskStartPassword() {
    if (FAskStartPassword) return FAskStartPassword(FUserPass);
    TfrmStartPassword dialog(FUserPass);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.exec();
    return dialog.granted();
}

void TfrmPrincipalA::RequestExit() {
    FCanClose = kCan;
    close();
}

void TfrmPrincipalA::RestoreFromTray() {
    if (FConnectivity) FConnectivity->set_p_CanThread(true);
    showNormal();
    raise();
    activateWindow();
    RestoreLastPosition();
}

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

namespace {
// Answers every dialog and menu that waits in a loop of its own, as Escape would.
void DismissModals() {
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* w = QApplication::activePopupWidget();
        if (!w) w = QApplication::activeModalWidget();
        if (!w) return;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }
}
}  // namespace

void TfrmPrincipalA::SessionEnding() {
    FSessionEnding = true;
    FCanClose = kCan;
}

void TfrmPrincipalA::EndSession() {
    if (FShutDown) return;
    FSessionEnding = true;
    if (!FStarted) {
        FEndPending = true;
        DismissModals();
        return;
    }
    // Closing under a dialog's own loop would pull its objects away from under it: end
    // the dialog, and come back once its loop has returned.
    if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget()) {
        DismissModals();
        QTimer::singleShot(20, this, &TfrmPrincipalA::EndSession);
        return;
    }
    FCanClose = kCan;
    close();
}

void TfrmPrincipalA::EndBeforeQuit() {
    if (FShutDown || !FStarted) return;
    FSessionEnding = true;
    FCanClose = kCan;
    close();
}

void TfrmPrincipalA::PrepareClose(const QString& aMode) {
    if (FClosed) return;
    {
        TCloseProgress progress(FOptions.ShowSplash, FCloseLines);
        progress.Line(QStringLiteral("Parando serviços"));
        progress.Progress(30);
        progress.Progress(60);
        // This may run inside one of the wizard's own button handlers.
        if (FWizardFlow) FWizardFlow->Discard();
        progress.Progress(80);
        progress.Line(QStringLiteral("Finalizando..."));
    }
    FClosed = true;
    FCanClose = aMode;
    if (aMode == kCan)
        close();
    else if (aMode == QLatin1String("OnlyClose"))
        FCanClose = kCan;
}

void TfrmPrincipalA::closeEvent(QCloseEvent* aEvent) {
    Closing = true;
    if (FCanClose != kCan) {
        // The close box keeps the program running in the tray.
        if (FConnectivity) FConnectivity->set_p_CanThread(false);
        aEvent->ignore();
        if (trayAvailable())
            hide();
        else
            showMinimized();
        return;
    }
    if (FShutDown) {
        aEvent->accept();
        return;
    }
    PrepareClose(QStringLiteral("OnlyClose"));
    BaseClose();
    ShutDown();
    FShutDown = true;
    aEvent->accept();
    QCoreApplication::exit(0);
}

void TfrmPrincipalA::ShutDown() {
    TCloseProgress progress(FOptions.ShowSplash, FCloseLines);
    progress.Work(QStringLiteral("Finalizando.."));
    progress.Line(QStringLiteral("Finalizando.."));
    try {
        if (FDashboard) FDashboard->Finish();
        delete FDashboard.data();
        progress.Line(QStringLiteral("Fechou ApresentaA"));
        delete FPessoasScreen.data();
        progress.Line(QStringLiteral("Fechou Pessoas"));
        delete FLeftBar.data();
        progress.Line(QStringLiteral("Fechou LeftBarA"));
        delete FPanel.FAlertScreen.data();
        delete FAlerts.data();
        progress.Line(QStringLiteral("Fechou Alert"));
        progress.Line(QStringLiteral("Fechou Crash"));
        delete FPanel.FSMTPScreen.data();
        progress.Line(QStringLiteral("Fechou smtpConfig"));
        delete FPanel.FSobre.data();
        progress.Line(QStringLiteral("Fechou SobreA"));
        delete FPanel.FNotes.data();
        progress.Line(QStringLiteral("Fechou NotesA"));
        delete FPanel.FSugestoes.data();
        progress.Line(QStringLiteral("Fechou SugestoesA"));
        delete FAppConfig.data();
        progress.Line(QStringLiteral("Fechou AppConfig"));
        if (FConnectivity) FConnectivity->stop();
        delete FPanel.FConexaoScreen.data();
        delete FConexao.data();
        delete FConnectivity.data();
        progress.Line(QStringLiteral("Fechou INetConnection"));
        try {
            delete FEmprestimosScreen.data();
            delete FCoisasScreen.data();
            progress.Line(QStringLiteral("Fechou frmCoisas"));
            // Last, once no screen is left to use them.
            FRegisters.reset();
            progress.Line(QStringLiteral("Fechou frmBonus"));
        } catch (const std::exception& e) {
            Questions::Inform(this, AppTitle, QString::fromLocal8Bit(e.what()),
                              QMessageBox::Warning);
        }
    } catch (const std::exception& e) {
        Questions::Inform(this, AppTitle, QString::fromLocal8Bit(e.what()), QMessageBox::Warning);
    }
    if (jvTray1) jvTray1->hide();
}

void TfrmPrincipalA::WireDashboard(TfrmApresentaA* aDashboard) {
    auto& h = aDashboard->hooks();
    h.openScreen = [this](const QString& aName) {
        if (aName == QLatin1String("Coisas")) {
            OpenCoisas();
        } else if (aName == QLatin1String("Pessoas")) {
            OpenPessoas();
        } else {
            OpenEmprestimos();
            if (aName == QLatin1String("Cobranças") && FEmprestimosScreen)
                FEmprestimosScreen->ShowPage(aName);
        }
    };
    h.controlPanel = [this] {
        dockControlPanel();
        popupOpenedWindows->close();
    };
    h.exit = [this] { RequestExit(); };
    h.notify = [this](const QString& aTitle, const QString& aText) {
        if (trayAvailable() && jvTray1->isVisible())
            jvTray1->showMessage(aTitle, aText, QSystemTrayIcon::Warning);
        else if (FAlerts)
            FAlerts->showAlert(aText, talInformation);
    };
    h.wizardVisible = [this] { return wizardWindow() && wizardWindow()->isVisible(); };
    h.idleLimitSeconds = [this] {
        return FAppConfig ? int(QTime(0, 0).secsTo(FAppConfig->tempoParaAtivacao())) : 15 * 60;
    };
}
