/*
 * Ends the lending window through steps that share four flags: FStarted, FEndPending,
 * FSessionEnding and FShutDown. An end asked from outside goes through EndSession. It waits for
 * start-up to finish or for dialog and popup loops to return, dismissing them first, then closes
 * the window with p_CanClose set to "Can". Close runs PrepareClose, the base close steps and
 * ShutDown, then ends the event loop. CloseBase wraps each step so that a failure is logged and
 * the rest still run; ShutDown stops its list at the first exception and shows it to the user.
 */
#include "ProgramEnd.h"

#include "Alert.h"
#include "AppSettingsScreen.h"
#include "CloseProgress.h"
#include "Connectivity.h"
#include "DashboardScreen.h"
#include "Exceptions.h"
#include "Identity.h"
#include "LeftBar.h"
#include "LendingMainWindow.h"
#include "LoansScreen.h"
#include "LogFile.h"
#include "MessagesScreen.h"
#include "PeopleScreen.h"
#include "Questions.h"
#include "Registers.h"
#include "ThingsScreen.h"
#include "TrayIcon.h"
#include "WindowSessions.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include <unistd.h>

using quillo::AppTitle;
using quillo::ExceptionHandler;

namespace {
// The mode under which PrepareClose closes at once, and the value EndSession and EndBeforeQuit
// give p_CanClose before closing.
const QString kCan = QStringLiteral("Can");

// Answers every dialog and menu that waits in a loop of its own, as Escape would.
void DismissModals() {
    // Each pass takes the topmost popup first, then the modal dialog. The 32-pass guard ends the
    // loop if a widget stays active after being closed or rejected.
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

void ProgramEnd::PrepareClose(const QString& aMode) {
    TfrmPrincipalA& w = FWindow;
    // FClosed makes the preparation run once; a later call does nothing, even with another mode.
    if (w.FClosed) return;
    {
        TCloseProgress progress(w.FOptions.ShowSplash, w.FCloseLines);
        progress.Line(QStringLiteral("Parando serviços"));
        progress.Progress(30);
        progress.Progress(60);
        // This may run inside one of the wizard's own button handlers.
        if (WizardFlow* flow = w.FGate.flow()) flow->Discard();
        progress.Progress(80);
        progress.Line(QStringLiteral("Finalizando..."));
    }
    // "Can" closes the window now. "OnlyClose" closes nothing and just stores "Can", so the next
    // close goes through. Any other mode is stored as given.
    w.FClosed = true;
    w.FCanClose = aMode;
    if (aMode == kCan)
        w.close();
    else if (aMode == QLatin1String("OnlyClose"))
        w.FCanClose = kCan;
}

void ProgramEnd::Close() {
    // PrepareClose leaves p_CanClose at "Can" before the base steps. BaseClose's answer is not
    // used here; shutdown follows regardless.
    PrepareClose(QStringLiteral("OnlyClose"));
    FWindow.BaseClose();
    ShutDown();
    QCoreApplication::exit(0);
}

void ProgramEnd::OnException(QWidget* aWindow, const QString& aText) {
    // Any other text returns here with nothing done.
    if (!aText.contains(QLatin1String("Erro do Sistem Operacional"))) return;
    Questions::Inform(
        aWindow, AppTitle,
        QStringLiteral("Ocorreu um erro inesperado no Sistema Operacional\rPor favor! Reinicie o "
                       "aplicativo para corrigir o problema.\rO sistema será abortado agora.\r"
                       "Obrigado pela compreensão!"),
        QMessageBox::Critical);
    quillo::FlushLog();  // _exit skips the exit handlers
    ::_exit(0);
}

// The caller learns from the result whether an end arrived during start-up and must now be run.
bool ProgramEnd::StartUpOver() {
    FStarted = true;
    return FEndPending;
}

// This only marks the end; the window closes when a close next comes.
void ProgramEnd::SessionEnding() {
    FSessionEnding = true;
    FWindow.set_p_CanClose(kCan);
}

void ProgramEnd::EndSession() {
    // After the ordered shutdown, further requests do nothing.
    if (FShutDown) return;
    FSessionEnding = true;
    if (!FStarted) {
        FEndPending = true;
        // While starting, the end is only recorded; dismissing the dialogs lets start-up's own
        // waits return, and StartUpOver then reports it.
        DismissModals();
        return;
    }
    // Closing under a dialog's own loop would pull its objects away from under it: end
    // the dialog, and come back once its loop has returned.
    if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget()) {
        DismissModals();
        // A loop level above 1 means a nested loop is running, such as a message box's exec. The
        // retry runs every 20 ms in the window's context until no such loop is left.
        QTimer::singleShot(20, &FWindow, [this] { EndSession(); });
        return;
    }
    FWindow.set_p_CanClose(kCan);
    FWindow.close();
}

void ProgramEnd::EndBeforeQuit() {
    // The loop has stopped, so there is no deferral. Before start-up is over, nothing is done and
    // nothing is recorded as pending.
    if (FShutDown || !FStarted) return;
    FSessionEnding = true;
    FWindow.set_p_CanClose(kCan);
    FWindow.close();
}

void ProgramEnd::CloseBase(TfrmPrincipal& w) {
    // Each step runs under its own catch, logged under its name, so one failing step does not skip
    // the next. The steps run in this order: services and connection close, alerts close, sessions
    // release, crash flag cleared, window state written.
    const auto guarded = [](const char* aFailure, const std::function<void()>& aStep) {
        try {
            aStep();
        } catch (...) {
            ExceptionHandler().set_iLogString(QString::fromLatin1(aFailure));
        }
    };
    try {
        guarded("iNetConnection close failure", [&w] {
            if (w.FConnectivity) {
                w.FConnectivity->set_p_CanThread(false);
                w.FConnectivity->stop();
            }
            if (w.FConexao) w.FConexao->close();
        });
        guarded("frmAlert failure", [&w] {
            if (w.FAlerts) w.FAlerts->closeAll();
        });
        guarded("FSessionManager failure", [&w] { w.FSessionManager.reset(); });
        guarded("SetCrash failure", [&w] { w.SetCrash(false); });
        guarded("IniWrite failure", [&w] { w.IniWrite(); });
        // The outer catch only covers this final log entry and flush.
        quillo::AddLogEntry(QStringLiteral("Finalização"), quillo::StepLog, quillo::LogFileName,
                            QStringLiteral("OK"));
        quillo::FlushLog();
    } catch (...) {
        ExceptionHandler().set_iLogString(QStringLiteral("Finalização do on close"));
    }
}

void ProgramEnd::ShutDown() {
    // Each part is deleted through QPointer::data(). A part already destroyed reads as null, and
    // deleting null does nothing, so it is skipped.
    TfrmPrincipalA& w = FWindow;
    {
        TCloseProgress progress(w.FOptions.ShowSplash, w.FCloseLines);
        progress.Work(QStringLiteral("Finalizando.."));
        progress.Line(QStringLiteral("Finalizando.."));
        try {
            if (w.FDashboard && w.FDashboard->p_ServiceBusy())
                progress.Line(QStringLiteral("Aguardando o envio dos lembretes..."));
            if (w.FDashboard) w.FDashboard->Finish();
            delete w.FDashboard.data();
            progress.Line(QStringLiteral("Fechou ApresentaA"));
            delete w.FScreens.FPessoasScreen.data();
            progress.Line(QStringLiteral("Fechou Pessoas"));
            delete w.FLeftBar.data();
            progress.Line(QStringLiteral("Fechou LeftBarA"));
            delete w.FPanel.FAlertScreen.data();
            delete w.FAlerts.data();
            progress.Line(QStringLiteral("Fechou Alert"));
            progress.Line(QStringLiteral("Fechou Crash"));
            delete w.FPanel.FSMTPScreen.data();
            progress.Line(QStringLiteral("Fechou smtpConfig"));
            delete w.FPanel.FSobre.data();
            progress.Line(QStringLiteral("Fechou SobreA"));
            delete w.FPanel.FNotes.data();
            progress.Line(QStringLiteral("Fechou NotesA"));
            delete w.FPanel.FSugestoes.data();
            progress.Line(QStringLiteral("Fechou SugestoesA"));
            delete w.FAppConfig.data();
            progress.Line(QStringLiteral("Fechou AppConfig"));
            // The connectivity watch is stopped before its screen, its connection widget and the
            // watch itself are deleted.
            if (w.FConnectivity) w.FConnectivity->stop();
            delete w.FPanel.FConexaoScreen.data();
            delete w.FConexao.data();
            delete w.FConnectivity.data();
            progress.Line(QStringLiteral("Fechou INetConnection"));
            try {
                delete w.FScreens.FEmprestimosScreen.data();
                delete w.FScreens.FCoisasScreen.data();
                progress.Line(QStringLiteral("Fechou frmCoisas"));
                delete w.FScreens.FBonusScreen.data();
                // Last, once no screen is left to use them.
                w.FRegisters.reset();
                progress.Line(QStringLiteral("Fechou frmBonus"));
            } catch (const std::exception& e) {
                Questions::Inform(&w, AppTitle, QString::fromLocal8Bit(e.what()),
                                  QMessageBox::Warning);
            }
        } catch (const std::exception& e) {
            Questions::Inform(&w, AppTitle, QString::fromLocal8Bit(e.what()), QMessageBox::Warning);
        }
        // The tray icon is hidden whether or not a step threw. FShutDown is set after the splash
        // block.
        w.FTray->hide();
    }
    FShutDown = true;
}
