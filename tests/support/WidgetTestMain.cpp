// Test entry for widget tests: a QApplication (not while gtest only lists the tests).
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
// The offscreen platform's screen: QUILLO_TEST_SCREEN ("1366x768", or "1366x768@1.5" with
// a scale factor; it implies the offscreen platform) or a roomy desktop. Windows size
// themselves from the screen, so tests say which one they run on.
// Returns the configuration file, to be removed once the application has read it.
QString ChooseOffscreenScreen() {
    const QString wanted = qEnvironmentVariable("QUILLO_TEST_SCREEN", QStringLiteral("1920x1080"));
    if (qEnvironmentVariableIsSet("QUILLO_TEST_SCREEN")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen") return {};
    const auto m =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)(?:@([0-9.]+))?$")).match(wanted);
    if (!m.hasMatch()) return {};
    if (m.hasCaptured(3)) qputenv("QT_SCALE_FACTOR", m.captured(3).toUtf8());
    const QString config = QDir::temp().filePath(QStringLiteral("quillo-screen-%1-%2.json")
                                                     .arg(wanted)
                                                     .arg(QCoreApplication::applicationPid()));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QStringLiteral(
                   R"({"screens": [{"name": "tela", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                   .arg(m.captured(1), m.captured(2))
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    return config;
}
}  // namespace

int main(int argc, char** argv) {
    // Before InitGoogleTest, which takes its flags out of argv.
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing |= std::strcmp(argv[i], "--gtest_list_tests") == 0;
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!listing) {
        const QString screen = ChooseOffscreenScreen();
        app = std::make_unique<QApplication>(argc, argv);
        if (!screen.isEmpty()) {
            // Programs the tests start (and death tests) choose their own.
            QFile::remove(screen);
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    quillo::test::RestoreLogStateAfterEachTest();
    return RUN_ALL_TESTS();
}
