// Every program answers --help and --version on standard output and ends, before any window,
// setting or keyring: "--help" is never taken for a file, nor does it open the window.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(InfoOptions, EveryProgramAnswersHelpAndVersionAndEnds) {
    const struct {
        const char* name;
        const char* path;
        const char* usage;
    } programs[] = {
        {"QuilloPRJ", QUILLO_BIN, "Uso: QuilloPRJ"},
        {"Reelbox", REELBOX_BIN, "Uso: Reelbox"},
        {"quillo-remind", QUILLO_REMIND_BIN, "Uso: quillo-remind"},
        {"quillo-doc", QUILLO_DOC_BIN, "uso: quillo-doc"},
    };
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.remove("DISPLAY");  // no window could open even if one were tried
    env.insert("QT_QPA_PLATFORM", "minimal");
    for (const auto& p : programs) {
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(p.name) + " " + option);
            QProcess run;
            run.setProcessEnvironment(env);
            run.start(QString::fromUtf8(p.path), {QString::fromLatin1(option)});
            ASSERT_TRUE(run.waitForFinished(10000));
            EXPECT_EQ(run.exitCode(), 0);
            const QString out = QString::fromUtf8(run.readAllStandardOutput());
            if (QLatin1String(option) == QLatin1String("--help")) {
                EXPECT_TRUE(out.startsWith(QString::fromUtf8(p.usage))) << out.toStdString();
            } else {
                EXPECT_EQ(out, QStringLiteral("%1 %2\n").arg(p.name, QUILLO_VERSION));
            }
        }
        // Nothing was written where the user's settings live.
        EXPECT_TRUE(QDir(home.path()).isEmpty()) << p.name;
    }
}
