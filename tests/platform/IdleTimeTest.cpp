// The user's idle time: the X server's own count, restarted by any input on the display, and
// where there is none (offscreen), the program's own input on the program's clock.
#include "Clock.h"
#include "IdleTime.h"
#include "OwnXServer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using quillo::test::OwnXServer;

TEST(IdleTime, OffscreenCountsTheProgramsOwnInputOnTheProgramsClock) {
    QDateTime now(QDate(2026, 12, 16), QTime(10, 0, 0));
    quillo::ScopedClock clock([&] { return now; });
    quillo::StartIdleWatch();
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_EQ(quillo::CurrentIdleSource(), quillo::IdleSource::ProgramInput);
    EXPECT_TRUE(quillo::IdleFallbackReason().contains("\"offscreen\""))
        << quillo::IdleFallbackReason().toStdString();

    QWidget w;
    const QPointF at(5, 5);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QEvent>()> event;
    };
    const Case cases[] = {
        {"key",
         [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier); }},
        {"mouse move",
         [&] {
             return std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton,
                                                  Qt::NoButton, Qt::NoModifier);
         }},
        {"button",
         [&] {
             return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                  Qt::LeftButton, Qt::NoModifier);
         }},
        {"wheel",
         [&] {
             return std::make_unique<QWheelEvent>(at, at, QPoint(), QPoint(0, 120), Qt::NoButton,
                                                  Qt::NoModifier, Qt::NoScrollPhase, false);
         }},
    };
    for (const Case& c : cases) {
        QCoreApplication::sendEvent(&w, c.event().get());
        now = now.addSecs(3723);
        EXPECT_EQ(quillo::IdleMilliseconds(), 3723000) << c.name;
        EXPECT_EQ(quillo::IdleTimeText(), "01:02:03") << c.name;
    }
    QCoreApplication::sendEvent(&w, cases[0].event().get());
    EXPECT_EQ(quillo::IdleTimeText(), "00:00:00");
}

TEST(IdleTime, TheXServersCountRestartsOnInputAnywhereOnTheDisplay) {
    OwnXServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    xcb_connection_t* connection = xcb_connect(x.display().toUtf8().constData(), nullptr);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> closer(connection,
                                                                                xcb_disconnect);
    const quillo::XIdleCounter counter(connection);
    ASSERT_TRUE(counter.ok()) << counter.why().toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    const QStringList inputs[] = {{"mousemove", "40", "30"}, {"key", "shift"}, {"click", "1"}};
    for (const QStringList& input : inputs) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return counter.milliseconds().value_or(0) >= 1200; }, 5000))
            << "the count grows while nobody touches anything";
        QProcess xdotool;
        xdotool.setProcessEnvironment(env);
        xdotool.start("xdotool", input);
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
        EXPECT_LT(counter.milliseconds().value_or(-1), 1000) << input.join(' ').toStdString();
        EXPECT_GE(counter.milliseconds().value_or(-1), 0);
    }
}

TEST(IdleTime, AnXServerWithoutTheScreenSaverExtensionIsNamed) {
    OwnXServer x({"-extension", "MIT-SCREEN-SAVER"});
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    xcb_connection_t* connection = xcb_connect(x.display().toUtf8().constData(), nullptr);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> closer(connection,
                                                                                xcb_disconnect);
    const quillo::XIdleCounter counter(connection);
    EXPECT_FALSE(counter.ok());
    EXPECT_TRUE(counter.why().contains("MIT-SCREEN-SAVER"));
    EXPECT_FALSE(counter.milliseconds());
    EXPECT_FALSE(quillo::XIdleCounter(nullptr).ok());
}
