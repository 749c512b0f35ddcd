// One running copy per user: copies that start together end up as one, and another user can
// neither take the name first nor hand this program anything.
#include "LocalSockets.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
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
    // The name lives in the user's runtime folder: another user cannot even take it first, so
    // this user's copy is guarded, never left running beside a second one.
    SingleInstance mine(Key() + "-ocupado");
    EXPECT_TRUE(mine.serverName().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + '/'))
        << mine.serverName().toStdString();
    QProcess squatter;
    AsNobody(squatter, {"listen", mine.serverName()});
    ASSERT_TRUE(squatter.waitForFinished(10000));
    EXPECT_EQ(squatter.readAllStandardOutput().trimmed(), "taken");
    EXPECT_EQ(mine.claim({"segredo"}, 1000), SingleInstance::First);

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
