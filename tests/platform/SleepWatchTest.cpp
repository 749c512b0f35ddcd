// Sleep and wake as logind announces them, on a private D-Bus of the test's own.
#include "SleepWatch.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The inner block closes the test's own QDBusConnection objects before the named connections are
// dropped and the daemon is stopped.
TEST(SleepWatch, FollowsPrepareForSleepAndWithoutABusNeverSleeps) {
    QProcess daemon;
    // With --print-address the daemon writes its bus address as its first line of output. With
    // --nofork it stays the child process, so terminate reaches it.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(daemon.waitForStarted(5000));
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, "sleep-test");
        ASSERT_TRUE(bus.isConnected());
        // A stand-in for logind on this bus, under logind's own name.
        QDBusConnection logind = QDBusConnection::connectToBus(address, "logind");
        // Owning logind's well-known name makes the signal sent below come from the name that
        // logind holds on a real system bus.
        ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
        SleepWatch watch(bus, nullptr);
        ASSERT_TRUE(watch.listening());
        QSignalSpy spy(&watch, &SleepWatch::sleeping);
        // The signal goes out with true and then false. Each send must raise one sleeping signal
        // within three seconds and leave asleep equal to the value sent.
        for (bool starting : {true, false}) {
            QDBusMessage signal = QDBusMessage::createSignal(
                "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
            signal << starting;
            ASSERT_TRUE(logind.send(signal));
            ASSERT_TRUE(spy.wait(3000));
            EXPECT_EQ(watch.asleep(), starting);
        }
    }
    QDBusConnection::disconnectFromBus("sleep-test");
    QDBusConnection::disconnectFromBus("logind");
    daemon.terminate();
    daemon.waitForFinished(3000);

    // A path that cannot exist yields an unconnected bus, so the watch must report that it is not
    // listening and never asleep.
    SleepWatch offline(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "no-bus"),
        nullptr);
    EXPECT_FALSE(offline.listening());
    EXPECT_FALSE(offline.asleep());
}
