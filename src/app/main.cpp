#include "Folders.h"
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

    const QString appFolder = quillo::AppFolderPath();
    QDir().mkpath(appFolder);
    QDir().mkpath(quillo::DataFolderPath());
    LogFileName = appFolder + QStringLiteral("Log.log");

    QString cipherProblem;
    if (!quillo::LoadCipherSettings(appFolder + QStringLiteral("Cifras.ini"), &cipherProblem))
        ExceptionHandler().set_iLogString(cipherProblem);
    AddLogEntry(QStringLiteral("Inicialização de aplicativo"), StepLog, LogFileName,
                QStringLiteral("OK"));

    QMainWindow window;
    window.setWindowTitle(CompanyCaption + QStringLiteral(" - ") + AppTitle);
    auto* label = new QLabel(
        QStringLiteral("Dados em %1").arg(QDir::toNativeSeparators(quillo::DataFolderPath())));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(900, 600);
    window.show();
    return app.exec();
}
