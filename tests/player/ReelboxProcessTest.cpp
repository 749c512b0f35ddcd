// The real Reelbox program: one copy per user.
#include "PlayerTestSupport.h"
#include "SingleInstance.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Each process gets the offscreen platform and a runtime folder of its own, so it needs no display
// and its single-instance endpoint meets no other copies on the machine.
QProcessEnvironment headless(const QTemporaryDir& runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    return env;
}
}  // namespace

TEST(Reelbox, ASecondStartHandsOverAndEndsAtOnce) {
    QTemporaryDir runtime;
    QProcess first;
    first.setProcessEnvironment(headless(runtime));
    first.start(REELBOX_BIN, {TestVideo()});
    ASSERT_TRUE(first.waitForStarted(10000));
    // Wait until the first copy listens, in its runtime folder.
    const quillo::test::ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.path());
    SingleInstance probe("Tervia System BR - Basic player");
    // Each try waits up to 200 ms. The handover succeeds only once the first copy accepts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.handOver({"probe"}, 200); }, 15000));

    QProcess second;
    second.setProcessEnvironment(headless(runtime));
    QElapsedTimer clock;
    clock.start();
    second.start(REELBOX_BIN, {"/outro/video.webm"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second copy must hand its file over and exit with code 0 within five seconds, without
    // stopping the first.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(first.state(), QProcess::Running);  // the first copy goes on

    first.terminate();
    if (!first.waitForFinished(5000)) first.kill();
}

TEST(Reelbox, StartsWithoutArgumentsAndWithBlanksInThePath) {
    // Runs once with no arguments and once with the video whose folder name has blanks. Each
    // process must still be running after 1.5 s, and stderr is printed if it died.
    for (const QStringList& args : {QStringList{}, QStringList{TestVideo()}}) {
        QTemporaryDir runtime;
        QProcess p;
        p.setProcessEnvironment(headless(runtime));
        p.start(REELBOX_BIN, args);
        ASSERT_TRUE(p.waitForStarted(10000));
        QTest::qWait(1500);
        EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        p.terminate();
        if (!p.waitForFinished(5000)) p.kill();
    }
}
