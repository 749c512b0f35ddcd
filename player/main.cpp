#include "Accessibility.h"
#include "CommandLine.h"
#include "PlayerWindow.h"
#include "QtTranslations.h"
#include "SingleInstance.h"
#include "VolumeController.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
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
    // Paths as this start sees them, so that a copy already running finds them from its own
    // working folder.
    QStringList handed{app.arguments().value(0)};
    for (const QString& a : app.arguments().mid(1)) handed << QFileInfo(a).absoluteFilePath();
    switch (instance.claim(handed)) {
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
    player.set_p_MyParam(handed.value(1));  // the one played first
    player.AddFiles(handed.mid(2));
    // A second start (a file opened from the file manager while the player runs) adds its files
    // to this playlist and brings the window to the front.
    QObject::connect(&instance, &SingleInstance::activated, &player,
                     [&player](const QStringList& aArgs) {
                         player.AddFiles(aArgs.mid(1));
                         player.showNormal();
                         player.raise();
                         player.activateWindow();
                     });
    player.show();
    return app.exec();
}
