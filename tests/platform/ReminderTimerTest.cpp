// The systemd user timer of quillo-remind: the shipped units pass systemd-analyze verify, the
// setting writes and enables them through systemctl, and without systemd it stays off.
#include "ReminderTimer.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Verified {
    int code = -1;
    QString said;
};

// systemd-analyze --user verify on the units, with a runtime folder of its own.
Verified Verify(const QStringList& aUnits, const QString& aRuntime) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", aRuntime);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("systemd-analyze", QStringList{"--user", "verify"} + aUnits);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

}  // namespace

TEST(ReminderTimer, TheShippedUnitsPassSystemdAnalyzeVerify) {
    QTemporaryDir runtime;
    // As the build leaves them beside the program.
    const QString built = QUILLO_APP_DIR "/systemd/";
    Verified v =
        Verify({built + "quillo-remind.service", built + "quillo-remind.timer"}, runtime.path());
    EXPECT_EQ(v.code, 0) << v.said.toStdString();
    EXPECT_TRUE(v.said.trimmed().isEmpty()) << v.said.toStdString();

    // As the setting writes them, for a program in a folder with a blank and a "%".
    QTemporaryDir units;
    const QString folder = units.filePath("Meus programas 100%");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(QUILLO_APP_DIR "/quillo-remind", folder + "/quillo-remind"));
    const QString service = units.filePath("quillo-remind.service");
    const QString timer = units.filePath("quillo-remind.timer");
    quillo::test::WriteBytes(service,
                             TReminderTimer::ServiceText(folder + "/quillo-remind").toUtf8());
    quillo::test::WriteBytes(timer, TReminderTimer::TimerText().toUtf8());
    v = Verify({service, timer}, runtime.path());
    EXPECT_EQ(v.code, 0) << v.said.toStdString();
    EXPECT_TRUE(v.said.trimmed().isEmpty()) << v.said.toStdString();
    EXPECT_TRUE(TReminderTimer::TimerText().contains("Persistent=true"));
    EXPECT_TRUE(TReminderTimer::TimerText().contains("OnCalendar=*:0/15"));

    // A program that is not there fails the check: the check looks at the command line.
    quillo::test::WriteBytes(service, TReminderTimer::ServiceText("/nao/existe").toUtf8());
    EXPECT_NE(Verify({service, timer}, runtime.path()).code, 0);
}

TEST(ReminderTimer, InstallWritesAndEnablesTheUnitsAndRemoveTakesThemAway) {
    QTemporaryDir dir;
    TReminderTimer::Options o;
    o.systemctl = quillo::test::FakeSystemctl(dir.path(), false);
    o.unitFolder = dir.filePath("config/systemd/user");
    o.program = QUILLO_APP_DIR "/quillo-remind";
    TReminderTimer timer(o);
    EXPECT_FALSE(timer.installed());

    QString why;
    ASSERT_TRUE(timer.Install(&why)) << why.toStdString();
    EXPECT_TRUE(timer.installed());
    EXPECT_EQ(quillo::test::ReadBytes(o.unitFolder + "/quillo-remind.service"),
              TReminderTimer::ServiceText(o.program).toUtf8());
    EXPECT_TRUE(TReminderTimer::ServiceText(o.program).contains("ExecStart=" + o.program + "\n"));
    EXPECT_EQ(quillo::test::ReadBytes(o.unitFolder + "/quillo-remind.timer"),
              TReminderTimer::TimerText().toUtf8());
    EXPECT_EQ(quillo::test::FakeSystemctlCalls(dir.path()),
              (QStringList{"--user show-environment", "--user daemon-reload",
                           "--user enable --now quillo-remind.timer"}));

    QFile::remove(dir.filePath("calls"));
    ASSERT_TRUE(timer.Remove(&why)) << why.toStdString();
    EXPECT_FALSE(timer.installed());
    EXPECT_FALSE(QFile::exists(o.unitFolder + "/quillo-remind.service"));
    EXPECT_EQ(quillo::test::FakeSystemctlCalls(dir.path()),
              (QStringList{"--user show-environment", "--user disable --now quillo-remind.timer",
                           "--user daemon-reload"}));
}

// Without systemd (not installed, or no user manager answering) it says so and stays off.
TEST(ReminderTimer, WithoutSystemdItSaysSoAndStaysOff) {
    QTemporaryDir dir;
    struct Case {
        QString systemctl;
        QString says;
    };
    const QList<Case> cases = {
        {dir.filePath("nao-ha/systemctl"), "não está instalado"},
        {quillo::test::FakeSystemctl(dir.path(), true), "Sem systemd do usuário"}};
    for (const Case& c : cases) {
        TReminderTimer::Options o;
        o.systemctl = c.systemctl;
        o.unitFolder = dir.filePath("config/systemd/user");
        o.program = QUILLO_APP_DIR "/quillo-remind";
        TReminderTimer timer(o);
        QString why;
        EXPECT_FALSE(timer.Install(&why));
        EXPECT_TRUE(why.contains(c.says)) << why.toStdString();
        EXPECT_FALSE(timer.installed());
        EXPECT_FALSE(QFile::exists(o.unitFolder + "/quillo-remind.service"));
    }
}

// An installed program enables the units of its package: nothing is copied, and copies an
// earlier version left in the user's folder (they would override the package's and outlive
// it) are taken away. A package whose service runs another program is not this one's.
TEST(ReminderTimer, AnInstalledProgramEnablesThePackagedUnitsAndDropsOldCopies) {
    using quillo::test::WriteBytes;
    QTemporaryDir dir;
    const QString packaged = dir.filePath("usr/lib/systemd/user");
    ASSERT_TRUE(QDir().mkpath(packaged));
    TReminderTimer::Options o;
    o.systemctl = quillo::test::FakeSystemctl(dir.path(), false);
    o.unitFolder = dir.filePath("config/systemd/user");
    o.program = dir.filePath("usr/bin/quillo-remind");
    WriteBytes(packaged + "/quillo-remind.service",
               TReminderTimer::ServiceText(o.program).toUtf8());
    WriteBytes(packaged + "/quillo-remind.timer", TReminderTimer::TimerText().toUtf8());
    ASSERT_TRUE(QDir().mkpath(o.unitFolder));
    WriteBytes(o.unitFolder + "/quillo-remind.service",
               TReminderTimer::ServiceText("/opt/antigo/quillo-remind").toUtf8());
    WriteBytes(o.unitFolder + "/quillo-remind.timer", TReminderTimer::TimerText().toUtf8());

    TReminderTimer timer(o);
    ASSERT_TRUE(timer.packaged());
    EXPECT_TRUE(timer.installed());  // the old copy
    QString why;
    ASSERT_TRUE(timer.AdoptPackaged(&why)) << why.toStdString();
    EXPECT_FALSE(QFile::exists(o.unitFolder + "/quillo-remind.service"));
    EXPECT_FALSE(QFile::exists(o.unitFolder + "/quillo-remind.timer"));
    EXPECT_EQ(quillo::test::FakeSystemctlCalls(dir.path()),
              (QStringList{"--user show-environment", "--user daemon-reload",
                           "--user enable --now quillo-remind.timer"}));
    EXPECT_TRUE(timer.installed());
    EXPECT_FALSE(timer.AdoptPackaged(&why));  // nothing left to adopt

    ASSERT_TRUE(timer.Remove(&why)) << why.toStdString();
    EXPECT_FALSE(timer.installed());
    QFile::remove(dir.filePath("calls"));
    ASSERT_TRUE(timer.Install(&why)) << why.toStdString();
    EXPECT_EQ(quillo::test::FakeSystemctlCalls(dir.path()),
              (QStringList{"--user show-environment", "--user daemon-reload",
                           "--user enable --now quillo-remind.timer"}));
    EXPECT_TRUE(timer.installed());
    EXPECT_FALSE(QFile::exists(o.unitFolder + "/quillo-remind.timer"));

    // The package's service runs another program: this one copies its own units.
    TReminderTimer::Options built = o;
    built.program = QUILLO_APP_DIR "/quillo-remind";
    built.packagedFolder = packaged;
    TReminderTimer fromBuild(built);
    EXPECT_FALSE(fromBuild.packaged());
    ASSERT_TRUE(fromBuild.Install(&why)) << why.toStdString();
    EXPECT_EQ(quillo::test::ReadBytes(o.unitFolder + "/quillo-remind.service"),
              TReminderTimer::ServiceText(built.program).toUtf8());
}
