// One running copy per user: copies that start together end up as one, and a name held by
// another user neither stops this program nor receives its arguments.
#include "LocalSockets.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
QString Key() {
    return QStringLiteral("quillo-teste-instancia-%1").arg(QCoreApplication::applicationPid());
}

// The helper program as user "nobody".
void AsNobody(QProcess& aProcess, const QStringList& aArgs) {
    aProcess.setChildProcessModifier([] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    });
    aProcess.start(QStringLiteral(FOREIGN_PEER_BIN), aArgs);
}
}  // namespace

TEST(SingleInstance, CopiesThatFindTheNameTakenHandOverInsteadOfRunningToo) {
    SingleInstance first(Key());
    QSignalSpy arrived(&first, &SingleInstance::activated);
    // The second copy looked before the first listened: nobody answered then.
    SingleInstance second(Key());
    EXPECT_FALSE(second.handOver({"cedo"}, 200));
    ASSERT_EQ(first.claim({"primeira"}), SingleInstance::First);
    // Its own listen now fails; the claim hands over instead of running a second copy.
    EXPECT_FALSE(second.listen());
    EXPECT_EQ(second.claim({"quillo", "/tmp/arquivo"}), SingleInstance::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 3000));
    EXPECT_EQ(arrived.last().at(0).toStringList(), (QStringList{"quillo", "/tmp/arquivo"}));
}

TEST(SingleInstance, ANameHeldByAnotherUserIsNeitherObeyedNorFed) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    // Another user squats the name this user's copy would take.
    SingleInstance mine(Key() + "-ocupado");
    QProcess squatter;
    AsNobody(squatter, {"listen", mine.serverName()});
    ASSERT_TRUE(squatter.waitForReadyRead(10000)) << squatter.readAllStandardError().toStdString();
    ASSERT_EQ(squatter.readAllStandardOutput().trimmed(), "ready");
    EXPECT_FALSE(mine.handOver({"segredo"}, 1000));  // not a copy of ours: it gets nothing
    EXPECT_EQ(mine.claim({"segredo"}, 1000), SingleInstance::Unguarded);
    EXPECT_TRUE(mine.why().contains("outro usuário")) << mine.why().toStdString();
    squatter.kill();
    squatter.waitForFinished(5000);

    // And a program of another user cannot hand this one anything.
    SingleInstance running(Key() + "-livre");
    QSignalSpy arrived(&running, &SingleInstance::activated);
    ASSERT_EQ(running.claim({}), SingleInstance::First);
    QProcess intruder;
    AsNobody(intruder, {"send", running.serverName(), "abrir /etc/shadow"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return intruder.state() == QProcess::NotRunning; }, 10000));
    QTest::qWait(300);
    EXPECT_TRUE(arrived.isEmpty());
}
