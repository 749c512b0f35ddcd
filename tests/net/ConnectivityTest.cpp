// The Internet probe against a real local HTTP server that stops mid-test.
#include "Clock.h"
#include "Connectivity.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "TestSupport.h"

#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using quillo::InternetReachable;
using quillo::ProbeAddress;

TEST(Connectivity, TheProbeGoesFromReachableToUnreachableWhenTheServerStops) {
    TestProbeFolder folder;
    ASSERT_TRUE(folder.ok());
    quillo::ScopedInternetReachable reachable(false);
    quillo::ScopedClock clock(QDateTime(QDate(2015, 3, 10), QTime(9, 30, 0)));

    TConnectivityWatch watch;
    QSignalSpy done(&watch, &TConnectivityWatch::probeFinished);
    watch.inicializar(folder.path());  // automatic checking: a probe starts at once
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(done.last().first().toBool());
    EXPECT_TRUE(InternetReachable);
    EXPECT_EQ(watch.log(), QStringList{QString::fromUtf8("09:30:00 - Conexão com internet OK.")});
    EXPECT_EQ(watch.internetInterval(), 30000);
    EXPECT_TRUE(watch.internetTimerActive());

    folder.stopServer();
    watch.checarAgora();  // "Checar agora"
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(done.last().first().toBool());
    EXPECT_FALSE(InternetReachable);
    EXPECT_EQ(watch.log().first(), QString::fromUtf8("09:30:00 - Conexão com internet perdida."));
    EXPECT_EQ(watch.log().size(), 2);
    EXPECT_EQ(watch.internetInterval(), 60000);  // unreachable: probed half as often

    watch.setAutomatic(false);  // the flag keeps its last value
    EXPECT_FALSE(watch.internetTimerActive());
    EXPECT_FALSE(InternetReachable);

    watch.settings().internetMinutes = 3;
    watch.Aceitar();
    QSettings ini(folder.iniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("CheckCom/Internet").toDouble(), 3.0);
    EXPECT_EQ(ini.value("CheckCom/Auto").toBool(), false);
    EXPECT_EQ(ini.value("CheckCom/URL").toString(), folder.url());
    EXPECT_EQ(watch.internetInterval(), 180000);
}

// Without a target of its own the probe goes to the mail server in use, by a plain TCP
// connection: no web page is involved.
TEST(Connectivity, WithoutATargetTheProbeGoesToTheConfiguredMailServer) {
    QTemporaryDir dir;
    auto server = std::make_unique<TestSmtpServer>("plain");
    ASSERT_TRUE(server->ok());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server->port());
    quillo::ScopedInternetReachable reachable(false);
    TConnectivityWatch watch;
    watch.setDefaultTarget([&] { return address; });
    QSignalSpy done(&watch, &TConnectivityWatch::probeFinished);
    watch.inicializar(dir.path());
    EXPECT_EQ(watch.probeTarget(), address);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(done.last().first().toBool());
    EXPECT_TRUE(InternetReachable);

    server.reset();  // the server goes away
    watch.checarAgora();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(done.last().first().toBool());

    // A target of the user's wins; URL forms give their port.
    TestSmtpServer other("plain");
    ASSERT_TRUE(other.ok());
    watch.settings().url = QStringLiteral("smtp://127.0.0.1:%1").arg(other.port());
    watch.checarAgora();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(done.last().first().toBool());
    EXPECT_TRUE(ProbeAddress(QStringLiteral("127.0.0.1:%1").arg(other.port()), 2000));
    EXPECT_FALSE(ProbeAddress(QStringLiteral("127.0.0.1"), 2000));  // no port: nothing to try
}
