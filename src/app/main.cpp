#include "EndSignals.h"
#include "Exceptions.h"
#include "GuardedApplication.h"
#include "Identity.h"
#include "IdleTime.h"
#include "LendingMainWindow.h"
#include "QtTranslations.h"
#include "SingleInstance.h"
#include "Style.h"
#include "WindowUtil.h"

#include <QApplication>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QSessionManager>

using quillo::AppTitle;
using quillo::CompanyCaption;
using quillo::ExceptionHandler;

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
    // A logout, a shutdown or `kill` asks through these; they end the program in order.
    EndSignals endSignals;

    // One copy per user: a second start brings the first to the front and ends at once,
    // before any start-up step runs.
    const QString caption = CompanyCaption + QStringLiteral(" - ") + AppTitle;
    SingleInstance instance(caption);
    const SingleInstance::Outcome claimed = instance.claim(app.arguments());
    if (claimed == SingleInstance::HandedOver) return 0;

    ApplyQuilloStyle(app);
    quillo::StartIdleWatch();
    TShellOptions options;
    options.Cameras = VideoInputs;
    TfrmPrincipalA window(options);
    QObject::connect(&endSignals, &EndSignals::endRequested, &window,
                     [&window](int) { window.EndSession(); });
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &window,
        [&window](QSessionManager&) { window.SessionEnding(); }, Qt::DirectConnection);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window,
                     [&window] { window.EndBeforeQuit(); });
    window.FormCreate();
    // The log exists only now.
    if (claimed == SingleInstance::Unguarded)
        ExceptionHandler().set_iLogString(QStringLiteral("Instância única: ") + instance.why());
    if (quillo::CurrentIdleSource() != quillo::IdleSource::Desktop)
        ExceptionHandler().set_iLogString(
            QStringLiteral("Tempo ocioso contado só nas janelas do programa: ") +
            quillo::IdleFallbackReason());
    if (!endSignals.watching())
        ExceptionHandler().set_iLogString(QStringLiteral(
            "Sinais de término não tratados: um término externo será visto como crash"));
    // A refused start password, or an end asked for while starting: the shutdown already ran.
    if (window.p_ShutDown()) return 0;

    QObject::connect(&instance, &SingleInstance::activated, &window,
                     &TfrmPrincipalA::OnSecondInstance);
    window.show();
    if (QWidget* wizard = window.wizardWindow()) {
        wizard->raise();
        wizard->activateWindow();
    }
    return app.exec();
}
