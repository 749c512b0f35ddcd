#include "Accessibility.h"
#include "CommandLine.h"
#include "PlayerWindow.h"
#include "QtTranslations.h"
#include "SingleInstance.h"
#include "VolumeController.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>

using quillo::InstallQtTranslations;

int main(int argc, char* argv[]) {
    // Before the player starts: "--help" is an answer, not a file for the playlist.
    if (const auto answered = quillo::AnswerInfoOption(
            argc, argv, "Reelbox",
            QStringLiteral(
                "Uso: Reelbox [ARQUIVO...]\n"
                "Reelbox: reprodutor de vídeo do Quillo. Abre os arquivos numa lista de\n"
                "reprodução.\n\n"
                "  -h, --help     este texto\n"
                "  -V, --version  a versão do programa")))
        return *answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Reelbox"));
    QGuiApplication::setDesktopFileName(QStringLiteral("br.com.tervia.Reelbox"));
    QIcon icon(QStringLiteral(":/icons/128x128/apps/br.com.tervia.Reelbox.png"));
    icon.addFile(QStringLiteral(":/icons/48x48/apps/br.com.tervia.Reelbox.png"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("br.com.tervia.Reelbox"), icon));
    InstallQtTranslations(&app);
    quillo::InstallAccessibilityGuards();

    SingleInstance instance(TfrmPlayer::Caption());
    switch (instance.claim(app.arguments())) {
        case SingleInstance::HandedOver:
            return 0;
        case SingleInstance::Unguarded:
            qWarning().noquote() << "Reelbox:" << instance.why();
            break;
        case SingleInstance::First:
            break;
    }

    QString why;
    std::unique_ptr<TMixer> mixer = OpenAlsaMixer(&why);
    if (!mixer) qWarning().noquote() << "Reelbox: sem controle de volume do sistema:" << why;

    TfrmPlayer player({}, std::make_unique<TssVolumeController>(std::move(mixer)));
    player.set_p_MyParam(app.arguments().value(1));  // the first argument only
    // A second start only brings this window to the front; its command line is ignored.
    QObject::connect(&instance, &SingleInstance::activated, &player, [&player](const QStringList&) {
        player.showNormal();
        player.raise();
        player.activateWindow();
    });
    player.show();
    return app.exec();
}
