// The real QuilloPRJ program: one copy per user, and its folders and log at start.
#include "SingleInstance.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

// Runs the real binary with a throwaway home and the offscreen platform. It waits until the
// single-instance guard answers, checks the log and folders, then requires a second start to end
// quickly without touching the log, and SIGTERM to end the first copy with the crash flag cleared.
TEST(QuilloPRJ, StartsWithItsFoldersAndLogAndASecondStartEndsAtOnce) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Home, runtime and data folders all point into the temporary directory, so the program's
    // files and its guard belong to this test alone.
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    // The connectivity watch probes at start: keep it on this machine.
    const QString settings = home.filePath("Documents/Tervia/Apps/Quillo Algo");
    ASSERT_TRUE(QDir().mkpath(settings));
    QSettings(settings + "/CheckLan.ini", QSettings::IniFormat)
        .setValue("CheckCom/URL", "http://127.0.0.1:9/");
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QUILLO_BIN, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The program's guard is in its runtime folder.
    const quillo::test::ScopedEnv runtime("XDG_RUNTIME_DIR", home.path());
    SingleInstance probe("Tervia System BR - Quillo Algo");
    // A hand-over accepted within 200 ms means the running copy is listening; it is retried for up
    // to 15 s while the program starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.handOver({"probe"}, 200); }, 15000));

    const QString docs = home.filePath("Documents");
    QStringList log;
    // Polled because the log grows during start-up and may not exist yet when first read.
    ASSERT_TRUE(QTest::qWaitFor(
        // The last start-up entry: the hot key this build leaves to F10 in the window.
        [&] {
            return quillo::ReadTextLines(docs + "/Tervia/Apps/Quillo Algo/Log.log", log) &&
                   log.join('\n').contains("hootkey F10");
        },
        15000));
    EXPECT_EQ(log[0], "[LogTervia]");
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) {
        return l.endsWith(QString::fromUtf8("-OK=Inicialização de aplicativo"));
    }));
    // Offscreen there is no desktop idle time: said once, and the program's input counts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return quillo::ReadTextLines(docs + "/Tervia/Apps/Quillo Algo/Log.log", log) &&
                   log.join('\n').contains("Tempo ocioso contado");
        },
        5000));
    // Exactly one such line proves the note is written once, not on every idle check.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const QString& l) {
                                return l.contains("Tempo ocioso contado") &&
                                       l.contains("\"offscreen\"");
                            }),
              1);
    EXPECT_TRUE(QDir(docs + "/Tervia/Quillo Algo/FControle").exists());
    EXPECT_TRUE(QDir(home.filePath(".local/share/Tervia Public/Tervia/Data Manager/cep")).exists());

    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer clock;
    // The clock times the second start, which must hand over and end within 5 s.
    clock.start();
    second.start(QUILLO_BIN, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(first.state(), QProcess::Running);
    QStringList after;
    quillo::ReadTextLines(docs + "/Tervia/Apps/Quillo Algo/Log.log", after);
    // The whole log read before the second start must be unchanged, line for line.
    EXPECT_EQ(after, log);  // the second copy ran no start-up step

    // SIGTERM, as a logout sends it: the ordered shutdown, not a crash.
    first.terminate();
    // The state is checked first because the process may already have ended when terminate()
    // returns.
    ASSERT_TRUE(first.state() == QProcess::NotRunning || first.waitForFinished(15000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // A zero crash flag means the next start shows no crash report.
    EXPECT_EQ(
        QSettings(settings + "/Crash.ini", QSettings::IniFormat).value("Crash/Crashed").toInt(), 0);
}

TEST(QuilloPRJ, TwoCopiesStartedTogetherEndUpAsOne) {
    // The race between the two copies depends on timing, so it runs three times, each in a fresh
    // home.
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        const QString settings = home.filePath("Documents/Tervia/Apps/Quillo Algo");
        ASSERT_TRUE(QDir().mkpath(settings));
        QSettings(settings + "/CheckLan.ini", QSettings::IniFormat)
            .setValue("CheckCom/URL", "http://127.0.0.1:9/");
        QProcess copies[2];
        for (QProcess& p : copies) p.setProcessEnvironment(env);
        // Both are started back to back so they compete for the guard.
        for (QProcess& p : copies) p.start(QUILLO_BIN, {});
        for (QProcess& p : copies) ASSERT_TRUE(p.waitForStarted(10000));
        // One of them hands over and ends; the other goes on.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return copies[0].state() == QProcess::NotRunning ||
                       copies[1].state() == QProcess::NotRunning;
            },
            15000))
            << "round " << round << ": both copies run";
        // The pause lets the loser's exit settle and shows that the survivor keeps running rather
        // than ending too.
        QTest::qWait(500);
        const int ended = copies[0].state() == QProcess::NotRunning ? 0 : 1;
        EXPECT_EQ(copies[ended].exitCode(), 0)
            << copies[ended].readAllStandardError().toStdString();
        EXPECT_EQ(copies[1 - ended].state(), QProcess::Running) << "round " << round;
        copies[1 - ended].terminate();
        // Kill is the fallback, so no copy outlives its round's temporary home.
        if (!copies[1 - ended].waitForFinished(15000)) copies[1 - ended].kill();
    }
}
