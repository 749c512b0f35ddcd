#include "Connectivity.h"
#include "CrashFlag.h"
#include "Globals.h"
#include "SMTPConfig.h"
#include "uformCrash.h"
#include "GuardedApplication.h"
#include "Identity.h"
#include "LogFile.h"
#include "SingleInstance.h"
#include "uMyEncrypt.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    GuardedApplication<QApplication> app(argc, argv);
    QApplication::setApplicationName(AppTitle);

    // One copy per user: a second start brings the first to the front and ends at once,
    // before any start-up step runs.
    const QString caption = CompanyCaption + QStringLiteral(" - ") + AppTitle;
    SingleInstance instance(caption);
    if (instance.handOver(app.arguments())) return 0;
    instance.listen();

    QString failed;
    const bool foldersReady = SetUpFolders({}, {}, {}, &failed);
    const QString appFolder = Folders().AppFolder;
    LogFileName = appFolder + QStringLiteral("Log.log");
    if (!foldersReady) ExceptionHandler().set_iLogString(QStringLiteral("Não foi possível criar a pasta ") + failed);

    QString cipherProblem;
    if (!quillo::LoadCipherSettings(appFolder + QStringLiteral("Cifras.ini"), &cipherProblem))
        ExceptionHandler().set_iLogString(cipherProblem);
    AddLogEntry(LogProcName, StepLog, LogFileName,
                QStringLiteral("OK"));

    // The connectivity watch comes first: the crash report's mail needs its Internet flag.
    TConnectivityWatch connectivity;
    connectivity.inicializar(appFolder);

    // The last run did not end cleanly: offer to mail its log, then start a fresh one.
    TCrashFlag crashFlag(appFolder);
    if (crashFlag.startUp()) {
        TSMTPConfig smtp;
        smtp.Inicializar(appFolder);
        TformCrash report(LogFileName, smtp);
        report.set_p_Path(appFolder);
        report.exec();
        ClearFile(LogFileName);
        CrashReportShown = true;
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&crashFlag] { crashFlag.cleanShutdown(); });

    QMainWindow window;
    window.setWindowTitle(caption);
    QObject::connect(&instance, &SingleInstance::activated, &window, [&window](const QStringList&) {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    auto* label = new QLabel(
        QStringLiteral("Dados em %1").arg(QDir::toNativeSeparators(Folders().DataFolder)));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(900, 600);
    window.show();
    return app.exec();
}
