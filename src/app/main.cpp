#include "GuardedApplication.h"
#include "Identity.h"
#include "QtTranslations.h"
#include "SingleInstance.h"
#include "Style.h"
#include "WindowUtil.h"
#include "ufrmPrincipalA.h"

#include <QApplication>
#include <QCameraDevice>
#include <QMediaDevices>

namespace {
QStringList VideoInputs() {
    QStringList names;
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) names << device.description();
    return names;
}
}  // namespace

int main(int argc, char* argv[]) {
    GuardedApplication<QApplication> app(argc, argv);
    QApplication::setApplicationName(AppTitle);
    QApplication::setApplicationDisplayName(AppTitle);
    // The program lives on in the tray when its window is closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before any window: Qt's own buttons and dialogs in Portuguese.
    InstallQtTranslations(&app);

    // One copy per user: a second start brings the first to the front and ends at once,
    // before any start-up step runs.
    const QString caption = CompanyCaption + QStringLiteral(" - ") + AppTitle;
    SingleInstance instance(caption);
    if (instance.handOver(app.arguments())) return 0;
    instance.listen();

    ApplyQuilloStyle(app);
    StartIdleWatch();
    TShellOptions options;
    options.Cameras = VideoInputs;
    TfrmPrincipalA window(options);
    window.FormCreate();

    QObject::connect(&instance, &SingleInstance::activated, &window, &TfrmPrincipalA::OnSecondInstance);
    window.show();
    if (QWidget* wizard = window.wizard()) {
        wizard->raise();
        wizard->activateWindow();
    }
    return app.exec();
}
