#include "Accessibility.h"
#include "CommandLine.h"
#include "EndSignals.h"
#include "Exceptions.h"
#include "FrameSource.h"
#include "GuardedApplication.h"
#include "Identity.h"
#include "IdleTime.h"
#include "LendingMainWindow.h"
#include "QtTranslations.h"
#include "Registers.h"
#include "SingleInstance.h"
#include "Style.h"
#include "WindowUtil.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

using quillo::ApplyQuilloStyle;
using quillo::AppTitle;
using quillo::CompanyCaption;
using quillo::ExceptionHandler;
using quillo::InstallQtTranslations;
using quillo::StartIdleWatch;

namespace {
// For the start-up benchmark, which times the program from its start to its window on
// screen: with QUILLO_REPORT_FIRST_PAINT set, "first paint" goes to the standard output once
// the window and the dashboard in it have been painted for the first time, and "loans read"
// once the loans register, read while the window shows, is.
class FirstPaintReport : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
        if (aEvent->type() == QEvent::Paint) {
            aWatched->removeEventFilter(this);
            // The children paint in the same pass: report once the pass is over.
            QTimer::singleShot(0, [] {
                std::fputs("first paint\n", stdout);
                std::fflush(stdout);
            });
        }
        return false;
    }
};
}  // namespace

int main(int argc, char* argv[]) {
    // Answered before any window, setting or keyring is touched.
    if (const auto answered = quillo::AnswerInfoOption(
            argc, argv, "QuilloPRJ",
            QStringLiteral("Uso: QuilloPRJ [opções do Qt]\n"
                           "Quillo: gerenciador de empréstimos pessoais. Abre a janela principal;\n"
                           "se já estiver aberto, traz a janela para a frente.\n\n"
                           "  -h, --help     este texto\n"
                           "  -V, --version  a versão do programa\n\n"
                           "Os lembretes com o programa fechado: quillo-remind --help.")))
        return *answered;
    GuardedApplication<QApplication> app(argc, argv);
    QApplication::setApplicationName(AppTitle);
    QApplication::setApplicationDisplayName(AppTitle);
    // The desktop entry's name: Wayland and the task bars match the window to its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("br.com.tervia.Quillo"));
    QIcon icon(QStringLiteral(":/icons/128x128/apps/br.com.tervia.Quillo.png"));
    icon.addFile(QStringLiteral(":/icons/48x48/apps/br.com.tervia.Quillo.png"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("br.com.tervia.Quillo"), icon));
    // The program lives on in the tray when its window is closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before any window: Qt's own buttons and dialogs in Portuguese.
    InstallQtTranslations(&app);
    quillo::InstallAccessibilityGuards();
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
    options.Cameras = [] { return quillo::CameraNames(); };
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
    if (qEnvironmentVariableIsSet("QUILLO_REPORT_FIRST_PAINT")) {
        window.installEventFilter(new FirstPaintReport(&window));
        if (const Registers* registers = window.registers())
            registers->whenLoansRead(&window, [] {
                std::fputs("loans read\n", stdout);
                std::fflush(stdout);
            });
    }
    window.show();
    if (QWidget* wizard = window.wizardWindow()) {
        wizard->raise();
        wizard->activateWindow();
    }
    return app.exec();
}
