/*
 * Base main window. It builds the frame, keeps its place through WindowPlace, and runs the base
 * start-up: folders, log, cipher, register and mail settings, user store, splash, sleep watch,
 * session bar, alerts, connectivity probe, SMTP settings and crash flag. The steps sit in one try
 * block. Require throws StepFailed to skip the rest, and any exception adds its text to StepLog
 * and writes an "Exception" entry. The entry with "OK" and the hotkey set-up after the block run
 * either way. Closing is refused unless FCanClose is "Can", and then ProgramEnd carries out the
 * close. An application-wide event filter brings back the hidden left panel when the mouse nears
 * the left edge. The lending window overrides dockControlPanel, LockApp, OnMinimize and OnRestore.
 */
#include "MainWindow.h"

#include "Alert.h"
#include "Ciphers.h"
#include "ConnectionWindow.h"
#include "Connectivity.h"
#include "CrashAtStart.h"
#include "DockArea.h"
#include "Document.h"
#include "Exceptions.h"
#include "GlobalHotKey.h"
#include "Globals.h"
#include "HelpPages.h"
#include "Identity.h"
#include "LeftBar.h"
#include "LogFile.h"
#include "MailSettings.h"
#include "ProfileStore.h"
#include "ProgramEnd.h"
#include "RegisterLimits.h"
#include "Routines.h"
#include "ScreenFit.h"
#include "SignInState.h"
#include "SleepWatch.h"
#include "SmtpSettings.h"
#include "Splash.h"
#include "WindowPlace.h"
#include "WindowSessions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>

using quillo::AddLogEntry;
using quillo::AddLogStep;
using quillo::AddToSearchPath;
using quillo::AppTitle;
using quillo::Closing;
using quillo::ExceptionHandler;
using quillo::Folders;
using quillo::HelpIndexPage;
using quillo::HelpPageFor;
using quillo::InstallFatalSignalLogFlush;
using quillo::LoadLogSettings;
using quillo::LoadMailSettings;
using quillo::LogFileName;
using quillo::LogProcName;
using quillo::OpenHelp;
using quillo::SetLogContext;
using quillo::SetUpFolders;
using quillo::SignedIn;
using quillo::SignedInLogin;
using quillo::StepLog;
using quillo::Suspended;

namespace {
// A failed start-up step: the rest of the guarded block is skipped.
struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws StepFailed with the given text when aOk is false. FormCreate's catch logs the text as the
// last step.
void Require(bool aOk, const QString& aWhat) {
    if (!aOk) throw StepFailed(aWhat.toStdString());
}

}  // namespace

TfrmPrincipal::TfrmPrincipal(TShellOptions aOptions, QWidget* aParent)
    : QMainWindow(aParent), FOptions(std::move(aOptions)) {
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(AppTitle);
    BuildFrame(*this);
    connect(actPainel, &QAction::triggered, this, [this] { dockControlPanel(); });
    connect(actAjuda, &QAction::triggered, this, [this] { OpenHelp(this, CurrentHelpPage()); });

    FPlace = std::make_unique<WindowPlace>(*this, *DockPanelUtils);
    // F10 puts the window back where it was remembered.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, &TfrmPrincipal::RestoreLastPosition);
    // Filters the whole application, so mouse moves over any child reach eventFilter. The
    // destructor removes the filter again.
    qApp->installEventFilter(this);
}

// Checks the focus widget's page first. It then scans the work area's direct children from the
// last to the first and takes the first visible one that has a page, and falls back to the help
// index.
QString TfrmPrincipal::CurrentHelpPage() const {
    // The screen the keyboard is in; else the screen on top of the work area.
    QString page = HelpPageFor(QApplication::focusWidget());
    if (!page.isEmpty()) return page;
    const QList<QWidget*> screens =
        DockPanelWorks->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = screens.crbegin(); it != screens.crend(); ++it)
        if ((*it)->isVisible() && !(page = HelpPageFor(*it)).isEmpty()) return page;
    return HelpIndexPage();
}

// Clears the exception callback, since it captures this window.
TfrmPrincipal::~TfrmPrincipal() {
    qApp->removeEventFilter(this);
    ExceptionHandler().set_p_OnException({});
}

void TfrmPrincipal::FormCreate() {
    Closing = false;
    Suspended = false;
    try {
        SetLogContext("uPrincipal", "FormCreate");
        // Uses the utilities dock's current width while it is visible, else DockUtilWidthAtStart.
        FPlace->Reset(DockPanelUtils->isVisible() ? DockPanelUtils->width() : DockUtilWidthAtStart);
        ExceptionHandler().set_p_OnException([this](const QString& aText) { OnException(aText); });
        FCanClose = QStringLiteral("No");

        QString failed;
        // The log file and its settings are set up before Require checks the folders, so a failed
        // folder is still written to the log.
        const bool folders =
            SetUpFolders(FOptions.Documents, FOptions.Public, FOptions.Common, &failed);
        LogFileName = Folders().AppFolder + QStringLiteral("Log.log");
        LoadLogSettings(Folders().AppFolder + QStringLiteral("Log.ini"));
        InstallFatalSignalLogFlush();
        Require(folders, QStringLiteral("Não foi possível criar a pasta ") +
                             QDir::toNativeSeparators(failed));
        // The settings that say how secrets are enciphered and where mail goes come before
        // anything reads a secret or sends a mail.
        QString cipherProblem;
        // Problems with these settings files are only logged, and start-up goes on.
        if (!quillo::LoadCipherSettings(Folders().AppFolder + QStringLiteral("Cifras.ini"),
                                        &cipherProblem))
            ExceptionHandler().set_iLogString(cipherProblem);
        if (QString limitProblem; !quillo::LoadRegisterSettings(
                Folders().AppFolder + QStringLiteral("Registros.ini"), &limitProblem))
            ExceptionHandler().set_iLogString(limitProblem);
        LoadMailSettings(Folders().AppFolder + QStringLiteral("Mail.ini"));

        // The window's place is read from this file by IniRead.
        FIniPrinc = std::make_unique<TIniManager>(Folders().AppFolder, QStringLiteral("AppPrinc"),
                                                  QStringLiteral(".iniEx"));
        IniRead();

        OpenUserStore();

        if (FOptions.ShowSplash) {
            FSplash = new TformSplash();
            // Closing the splash at the end of start-up also deletes it.
            FSplash->setAttribute(Qt::WA_DeleteOnClose);
            FSplash->show();
            FSplash->Repaint();
        }

        // While the machine sleeps, background work holds off.
        auto* sleep = new SleepWatch(this);
        // Sets the global Suspended while the machine goes to sleep and clears it when it wakes.
        connect(sleep, &SleepWatch::sleeping, this, [](bool aStarting) { Suspended = aStarting; });
        FSessionManager = std::make_unique<TWinSessionManager>(
            SessionBar, ButtonBar, popupHidenSessions, popupOpenedWindows);
        FSessionManager->set_p_OnWindowOpened([this](int aTag) { WindowOpenedMessage(aTag); });
        FAlerts = new TfrmAlert(this);
        FAlerts->Inicializar(Folders().AppFolder);
        FConnectivity = new TConnectivityWatch(this);
        // The probe goes to the mail server in use unless the user names another target.
        FConnectivity->setDefaultTarget([this] {
            return FSmtp ? FSmtp->serverAddress()
                         : TSMTPConfig::StoredServerAddress(Folders().AppFolder);
        });
        FConnectivity->inicializar(Folders().AppFolder);
        FConexao = new TfrmiNetConnection(*FConnectivity);
        FConexao->hide();
        if (FSplash) FSplash->Repaint();

        // StepLog gathers the step names that the log entries below write.
        StepLog.clear();
        AddLogStep(QStringLiteral("Inicialização do procedimento"));

        // Nothing machine-wide to extend here; a failure would only be logged, never
        // allowed to skip the crash handling below.
        if (!AddToSearchPath(QStringLiteral("Path"), Folders().CommonFolder))
            ExceptionHandler().set_iLogString(
                QStringLiteral("Falha ao incluir a pasta comum no caminho"));

        AddLogStep(QStringLiteral("Tratamento de Crash"));
        FSmtp = std::make_unique<TSMTPConfig>();
        FSmtp->setProgramFolder(Folders().ProgramFolder);
        FSmtp->Inicializar(Folders().AppFolder);
        // ReportLastCrash looks at the flag left by the previous run. SetCrash(true) then marks
        // this run, so the next start finds the flag set unless SetCrash(false) clears it.
        FIniCrash = std::make_unique<TCrashFlag>(Folders().AppFolder);
        quillo::ReportLastCrash(*FIniCrash, *FSmtp, FSplash);
        SetCrash(true);

        // CreateAlerta can return null, and then no alert is shown.
        if (TAlertPopup* alert = FAlerts->CreateAlerta(talBasic)) {
            alert->setTitle(FAlerts->nome());
            alert->setText(QStringLiteral("Inicialização básica finalizada!"));
            alert->start();
        }
    } catch (const std::exception& e) {
        AddLogStep(QString::fromStdString(e.what()));
        AddLogEntry(LogProcName, StepLog, LogFileName, QStringLiteral("Exception"));
    }
    AddLogEntry(LogProcName, StepLog, LogFileName, QStringLiteral("OK"));
    if (FSplash) FSplash->close();
    // Ctrl+F10 brings the window back wherever the focus is; F10 works in the window anyway.
    FHotKey = new GlobalHotKey(this);
    if (FHotKey->registerCtrlF10())
        connect(FHotKey, &GlobalHotKey::activated, this, &TfrmPrincipal::RestoreLastPosition);
    else
        ExceptionHandler().set_iLogString(QStringLiteral("Exceção ao registrar hootkey F10"));
}

// Does nothing when the store already exists, so both start-up sequences can call it.
void TfrmPrincipal::OpenUserStore() {
    if (FUserInfo) return;
    // The store reads its file when there is one; an empty store is a loaded one too.
    FUserInfo = std::make_unique<TUserInfo>(Folders().UserStoreFolder);
    if (!FUserInfo->loaded()) FUserInfo->load();
}

// The third argument is ignored, and -1 is always passed on. Returns -1 without a session manager.
int TfrmPrincipal::AddSession(const QString& aSession, const QString& aHint, int) {
    return FSessionManager ? FSessionManager->SessionAdd(aSession, aHint, -1) : -1;
}

// Returns null when there is no session manager yet.
TWinButton* TfrmPrincipal::AddSessionButton(const QString& aSession, const QString& aCaption,
                                            const QString& aHint, QWidget* aWinControl,
                                            QMenu* aMenu, bool aCanClose, bool aMinimized) {
    if (!FSessionManager) return nullptr;
    return FSessionManager->AddSessionButton(aSession, aCaption, aHint, aWinControl, aMenu,
                                             aCanClose, aMinimized);
}

bool TfrmPrincipal::ChangeButtonCaption(const QString& aSession, const QString& aOldCaption,
                                        const QString& aNewCaption, const QString& aNewHint) {
    return FSessionManager &&
           FSessionManager->ChangeButtonCaption(aSession, aOldCaption, aNewCaption, aNewHint);
}

void TfrmPrincipal::WindowOpenedMessage(int aParam) {
    if (FSessionManager) FSessionManager->WindowOpened(aParam);
}

void TfrmPrincipal::IniRead() {
    if (FIniPrinc) FPlace->Read(*FIniPrinc);
}

// A failed write throws StepFailed.
void TfrmPrincipal::IniWrite() {
    if (FIniPrinc && !FPlace->Write(*FIniPrinc)) throw StepFailed("IniWrite");
}

void TfrmPrincipal::RestoreLastPosition() {
    FPlace->RestoreLastPosition();
}

void TfrmPrincipal::SetCrash(bool aCrashed) {
    if (!FIniCrash) return;
    if (aCrashed)
        FIniCrash->setCrashed();
    else
        FIniCrash->cleanShutdown();
}

// Does nothing here. The lending window overrides it.
void TfrmPrincipal::dockControlPanel() {}

// SignedIn is the global that the lending screens check before opening.
void TfrmPrincipal::setLogado(bool aLogado) {
    SignedIn = aLogado;
    lblUsuario->setText(aLogado ? QStringLiteral("Usuário: ") + SignedInLogin : QString());
    FUsuarioAction->setVisible(aLogado);
}

// Disables or enables the non-window child widgets and the actions, but not the menu dock. The
// menu's actions are handled on their own below.
void TfrmPrincipal::LockApp(bool aLock) {
    for (QObject* child : children()) {
        if (child == DockPanelMenu) continue;
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            w->setEnabled(!aLock);
        else if (auto* a = qobject_cast<QAction*>(child))
            a->setEnabled(!aLock);
    }
    // While the first-run wizard is open, help (F1, "Ajuda") and "Fechar e Sair" (Ctrl+Q) still
    // answer; the rest of the menu waits for the wizard.
    for (QAction* a : DockPanelMenu->actions())
        a->setEnabled(!aLock || a == actAjuda || a == actFecharSair);
}

void TfrmPrincipal::OnException(const QString& aText) {
    ProgramEnd::OnException(this, aText);
}

// Refuses unless FCanClose is "Can". When it is, ProgramEnd carries out the close.
bool TfrmPrincipal::BaseClose() {
    if (FCanClose != QLatin1String("Can")) return false;
    ProgramEnd::CloseBase(*this);
    return true;
}

void TfrmPrincipal::closeEvent(QCloseEvent* aEvent) {
    Closing = true;
    if (BaseClose())
        aEvent->accept();
    else
        aEvent->ignore();
}

// Reacts only to transitions. Going from normal to minimized calls OnMinimize, going from
// minimized to normal or maximized calls OnRestore, and a change that stays minimized calls
// neither.
void TfrmPrincipal::changeEvent(QEvent* aEvent) {
    if (aEvent->type() == QEvent::WindowStateChange) {
        if (windowState() & Qt::WindowMaximized) FPlace->setMaximized();
        const auto* change = static_cast<QWindowStateChangeEvent*>(aEvent);
        if ((windowState() & Qt::WindowMinimized) && !(change->oldState() & Qt::WindowMinimized))
            OnMinimize();
        else if (!(windowState() & Qt::WindowMinimized) &&
                 (change->oldState() & Qt::WindowMinimized))
            OnRestore();
    }
    QMainWindow::changeEvent(aEvent);
}

// The first show only sets the position and size.
void TfrmPrincipal::showEvent(QShowEvent* aEvent) {
    QMainWindow::showEvent(aEvent);
    if (!FAdjusted) {
        FAdjusted = true;
        FPlace->AjustePosAndDim();
    }
}

// The trigger strip is the window's leftmost 50 pixels, below the menu dock when it is visible.
// The event is passed on, not consumed.
bool TfrmPrincipal::eventFilter(QObject* aWatched, QEvent* aEvent) {
    // The left panel comes back when the mouse nears the window's left edge.
    if (aEvent->type() == QEvent::MouseMove && isActiveWindow() && !DockPanelUtils->isVisible()) {
        const QPoint at = mapFromGlobal(QCursor::pos());
        const int top = DockPanelMenu->isVisible() ? DockPanelMenu->geometry().bottom() : 0;
        if (at.x() >= 0 && at.x() < 50 && at.y() > top && at.y() < height()) DockPanelUtils->show();
    }
    return QMainWindow::eventFilter(aWatched, aEvent);
}
