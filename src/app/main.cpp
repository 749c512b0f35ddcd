#include "Globals.h"
#include "GuardedApplication.h"
#include "Identity.h"
#include "LogFile.h"
#include "uMyEncrypt.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    GuardedApplication<QApplication> app(argc, argv);
    QApplication::setApplicationName(AppTitle);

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

    QMainWindow window;
    window.setWindowTitle(CompanyCaption + QStringLiteral(" - ") + AppTitle);
    auto* label = new QLabel(
        QStringLiteral("Dados em %1").arg(QDir::toNativeSeparators(Folders().DataFolder)));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(900, 600);
    window.show();
    return app.exec();
}
