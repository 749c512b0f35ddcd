// The real program under a real X server: clean start, a kill, the crash report that mails
// the log, the exit through "Fechar e Sair", and the rest screen of an idle desktop.
#include "Document.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "OwnXServer.h"
#include "ProfileStore.h"
#include "SmtpSettings.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using quillo::Mail;

namespace {
// xdotool's answer, trimmed; empty when it failed.
QString Xdo(const QStringList& aArgs, int aTimeoutMs = 10000) {
    QProcess p;
    p.start("xdotool", aArgs);
    if (!p.waitForFinished(aTimeoutMs) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The first window whose title is exactly aTitle, waiting for it to appear.
QString WaitForWindow(const QString& aTitle, int aTimeoutMs = 20000) {
    QString id;
    (void)QTest::qWaitFor(
        [&] {
            id = Xdo({"search", "--onlyvisible", "--name",
                      "^" + QRegularExpression::escape(aTitle) + "$"})
                     .section('\n', 0, 0);
            return !id.isEmpty();
        },
        aTimeoutMs);
    return id;
}

void Keys(const QString& aWindow, const QString& aKeys) {
    Xdo({"windowfocus", "--sync", aWindow});
    QTest::qWait(300);
    Xdo(QStringList{"key", "--clearmodifiers"} + aKeys.split(' '));
    QTest::qWait(300);
}

using quillo::test::OwnXServer;

int CrashFlag(const QString& aSettings, const char* aKey) {
    return QSettings(aSettings + "/Crash.ini", QSettings::IniFormat)
        .value(QString("Crash/") + aKey, -1)
        .toInt();
}

// A user's home for the program, its environment on aDisplay, and its settings folder.
struct Home {
    QTemporaryDir dir;
    QString settings() const { return dir.filePath("Documents/Tervia/Apps/Quillo Algo"); }
    QString store() const { return dir.filePath(".local/share/Tervia Public/Tervia/Data Manager"); }
    QProcessEnvironment env(const QString& aDisplay) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", aDisplay);
        env.insert("HOME", dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        env.insert("XDG_DATA_HOME", dir.filePath(".local/share"));
        return env;
    }
    Home() {
        QDir().mkpath(settings());
        // The connectivity watch probes at start: keep it on this machine.
        QSettings(settings() + "/CheckLan.ini", QSettings::IniFormat)
            .setValue("CheckCom/URL", "http://127.0.0.1:9/");
    }
    // The first run is done: this program has a profile, with a start password when given.
    void knownProgram(const QString& aPassword = {}) const {
        QFile::remove(store() + "/UserInfo.iniEx");
        QDir().mkpath(store());
        TUserInfo info(store());
        info.RegisterProgram();
        info.UsersAppsAdd("ana", "Quillo Algo");
        info.GetUsersApps("ana", "Quillo Algo");
        info.UsersAppAtu()->FAppID = 100;
        info.UsersAppAtu()->FAppPass = aPassword;
        ASSERT_TRUE(info.save());
    }
};

const QString kMainTitle = "Tervia System BR - Quillo Algo";
const QString kPasswordTitle = "Este app usa senha para acesso";
}  // namespace

TEST(QuilloPRJUnderX, KilledItShowsTheCrashReportWhoseMailArrivesAndFecharESairEndsIt) {
    OwnXServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    qputenv("DISPLAY", x.display().toUtf8());  // for xdotool
    QTemporaryDir home;
    TestSmtpServer smtp("smtps");
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    TestHttpServer web;
    ASSERT_TRUE(web.ok());

    // The user's settings: an Internet probe that answers, and a mail account on the test
    // server (written by the program's own SMTP settings).
    const QString settings = home.filePath("Documents/Tervia/Apps/Quillo Algo");
    ASSERT_TRUE(QDir().mkpath(settings));
    QSettings(settings + "/CheckLan.ini", QSettings::IniFormat).setValue("CheckCom/URL", web.url());
    QSettings(settings + "/Mail.ini", QSettings::IniFormat)
        .setValue("Mail/ExtraCaFile", TestSmtpServer::certificate());
    {
        Mail().extraCaFile = TestSmtpServer::certificate();
        TSMTPConfig cfg;
        cfg.Inicializar(settings + "/");
        cfg.selectPreset(3);
        cfg.fields().Host = "127.0.0.1";
        cfg.fields().Porta = QString::number(smtp.port());
        cfg.fields().Username = TestSmtpServer::user();
        cfg.fields().Senha = TestSmtpServer::password();
        cfg.fields().EMail = "usuario@teste.local";
        cfg.Aceitar();
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display());
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    const QString mainTitle = "Tervia System BR - Quillo Algo";

    // 1. A clean start: folders, log and crash flag; then a kill.
    {
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QUILLO_BIN, {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_FALSE(WaitForWindow(mainTitle).isEmpty())
            << app.readAllStandardError().toStdString();
        const QString docs = home.filePath("Documents");
        for (const QString& folder :
             {docs + "/Tervia/Quillo Algo/FControle", docs + "/Tervia/Quillo Algo/Fotos",
              docs + "/Tervia/Data Manager/cep",
              home.filePath(".local/share/Tervia Public/Tervia/Data Manager/cep"),
              home.filePath(".local/share/Tervia Common/Tervia/locales")})
            EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
        EXPECT_TRUE(QFile::exists(
            home.filePath(".local/share/Tervia Public/Tervia/Data Manager/cep/ac.cep")));
        EXPECT_TRUE(QFile::exists(settings + "/Log.log"));
        EXPECT_EQ(CrashFlag(settings, "First"), 1);
        EXPECT_EQ(CrashFlag(settings, "Crashed"), 1);
        // The first-run stand-in is up.
        EXPECT_FALSE(WaitForWindow("Bem vindo à Tervia System BR").isEmpty());
        app.kill();
        ASSERT_TRUE(app.waitForFinished(10000));
    }

    // The first run's wizard is done as far as the store goes: this program has a profile.
    {
        TUserInfo store(home.filePath(".local/share/Tervia Public/Tervia/Data Manager"));
        store.load();
        store.RegisterProgram();
        store.UsersAppsAdd("ana", "Quillo Algo");
        store.GetUsersApps("ana", "Quillo Algo");
        store.UsersAppAtu()->FAppID = 100;
        ASSERT_TRUE(store.save());
    }

    // 2. Started again: the crash report comes before the main window; its mail arrives.
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QUILLO_BIN, {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const QString report = WaitForWindow("Crash!");
    ASSERT_FALSE(report.isEmpty()) << app.readAllStandardError().toStdString();
    EXPECT_TRUE(Xdo({"search", "--onlyvisible", "--name", "^" + mainTitle + "$"}).isEmpty());
    QTest::qWait(2500);     // the connectivity probe answers meanwhile
    Keys(report, "alt+e");  // "Enviar feedback"
    Keys(report, "alt+o");  // "OK"
    ASSERT_TRUE(QTest::qWaitFor([&] { return smtp.count() >= 1; }, 20000))
        << quillo::test::ReadBytes(settings + "/Log.log").toStdString()
        << app.readAllStandardError().toStdString();
    const QByteArray mail = smtp.message(0);
    EXPECT_TRUE(mail.contains("Crash no projeto")) << mail.left(400).toStdString();
    EXPECT_TRUE(mail.contains("Inicializa")) << "the log goes in the mail";

    // 3. A known user store: no wizard, the window is free; "Fechar e Sair" ends it.
    const QString main = WaitForWindow(mainTitle);
    ASSERT_FALSE(main.isEmpty());
    // Ctrl+F10, caught wherever the focus is, puts the window back where it was.
    Xdo({"windowmove", main, "300", "150"});
    QTest::qWait(300);
    EXPECT_TRUE(Xdo({"getwindowgeometry", "--shell", main}).contains("X=300"));
    Xdo({"key", "ctrl+F10"});
    QTest::qWait(500);
    const QString where = Xdo({"getwindowgeometry", "--shell", main});
    EXPECT_TRUE(where.contains("X=0\n") && where.contains("Y=0\n")) << where.toStdString();
    EXPECT_FALSE(quillo::test::ReadBytes(settings + "/Log.log").contains("hootkey"));
    Keys(main, "ctrl+q");
    ASSERT_TRUE(app.state() == QProcess::NotRunning || app.waitForFinished(20000))
        << "Fechar e Sair did not end the program";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(CrashFlag(settings, "Crashed"), 0);
    EXPECT_EQ(CrashFlag(settings, "First"), 0);
}

TEST(QuilloPRJUnderX, EndSignalsShutDownInOrderAndNoCrashReportFollows) {
    OwnXServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    qputenv("DISPLAY", x.display().toUtf8());  // for xdotool
    Home home;
    struct Case {
        int signal;
        const char* password;  // nullptr: the first run, with its wizard up
        QString window;        // what is on screen when the signal comes
    };
    // A logout, a terminal's Ctrl+C, a closed terminal; at the first-run wizard, under the
    // start-password prompt (a dialog's own loop), and in the running window.
    const Case cases[] = {{SIGINT, nullptr, "Bem vindo à Tervia System BR"},
                          {SIGHUP, "certa", kPasswordTitle},
                          {SIGTERM, "", kMainTitle}};
    for (const Case& c : cases) {
        if (c.password) home.knownProgram(c.password);
        QProcess app;
        app.setProcessEnvironment(home.env(x.display()));
        app.start(QUILLO_BIN, {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_FALSE(WaitForWindow(c.window).isEmpty())
            << c.signal << app.readAllStandardError().toStdString();
        EXPECT_EQ(CrashFlag(home.settings(), "Crashed"), 1);
        ASSERT_EQ(::kill(pid_t(app.processId()), c.signal), 0);
        ASSERT_TRUE(app.state() == QProcess::NotRunning || app.waitForFinished(20000))
            << "signal " << c.signal << " did not end the program";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << c.signal;
        EXPECT_EQ(app.exitCode(), 0) << c.signal;
        EXPECT_EQ(CrashFlag(home.settings(), "Crashed"), 0) << c.signal;
    }
    // The next start shows no crash report, and the log was kept.
    QStringList log;
    ASSERT_TRUE(quillo::ReadTextLines(home.settings() + "/Log.log", log));
    QProcess app;
    app.setProcessEnvironment(home.env(x.display()));
    app.start(QUILLO_BIN, {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const QString main = WaitForWindow(kMainTitle);
    ASSERT_FALSE(main.isEmpty()) << app.readAllStandardError().toStdString();
    EXPECT_TRUE(Xdo({"search", "--name", "^Crash!$"}).isEmpty());
    QStringList after;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return quillo::ReadTextLines(home.settings() + "/Log.log", after) &&
                   after.size() > log.size();
        },
        5000));
    for (const QString& line : log) EXPECT_TRUE(after.contains(line)) << line.toStdString();
    Keys(main, "ctrl+q");
    ASSERT_TRUE(app.state() == QProcess::NotRunning || app.waitForFinished(20000));
    EXPECT_EQ(CrashFlag(home.settings(), "Crashed"), 0);
}

TEST(QuilloPRJUnderX, ARefusedOrEscapedStartPasswordEndsTheProgram) {
    OwnXServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    qputenv("DISPLAY", x.display().toUtf8());  // for xdotool
    Home home;
    home.knownProgram("certa");
    struct Case {
        const char* name;
        QStringList keys;
    };
    const Case cases[] = {
        {"four wrong tries", {"e r r a d a Return", "e r r o Return", "x Return", "y Return"}},
        {"Escape", {"Escape"}}};
    for (const Case& c : cases) {
        QProcess app;
        app.setProcessEnvironment(home.env(x.display()));
        app.start(QUILLO_BIN, {});
        ASSERT_TRUE(app.waitForStarted(10000));
        const QString prompt = WaitForWindow(kPasswordTitle);
        ASSERT_FALSE(prompt.isEmpty()) << c.name << app.readAllStandardError().toStdString();
        for (const QString& keys : c.keys) Keys(prompt, keys);
        ASSERT_TRUE(app.state() == QProcess::NotRunning || app.waitForFinished(20000))
            << c.name << ": the program went on";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(app.exitCode(), 0) << c.name;
        EXPECT_EQ(CrashFlag(home.settings(), "Crashed"), 0) << c.name;
    }
}

namespace {
// The screen as it is shown, through ImageMagick.
QImage Screenshot(const QString& aDisplay, const QString& aFile) {
    QProcess import;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", aDisplay);
    import.setProcessEnvironment(env);
    import.start("import", {"-window", "root", aFile});
    if (!import.waitForFinished(20000)) return {};
    return QImage(aFile);
}

// Pixels of aArea in one of aColours.
int Count(const QImage& aImage, const QRect& aArea, const QList<QRgb>& aColours) {
    int n = 0;
    for (int y = aArea.top(); y <= aArea.bottom(); ++y)
        for (int x = aArea.left(); x <= aArea.right(); ++x)
            if (aColours.contains(aImage.pixel(x, y) | 0xff000000)) ++n;
    return n;
}
}  // namespace

TEST(QuilloPRJUnderX, IdlePastTheActivationTimeShowsTheRestScreenAndAKeyHidesIt) {
    QElapsedTimer sinceLastInput;  // the X server counts from its start
    sinceLastInput.start();
    OwnXServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    qputenv("DISPLAY", x.display().toUtf8());  // for xdotool
    Home home;
    home.knownProgram();
    {
        TIniManager ini(home.settings() + "/", "QuilloApp", ".iniEx");
        ini.WriteKey("Descanso", "Descanco", "Matrix", ktString, "None");
        ini.WriteKey("Descanso", "TempoParaAtivacao", "00:01:00", ktString, "None");
        ini.WriteKey("Descanso", "TDActive", true, ktBool, "Matrix");
        ASSERT_TRUE(ini.Save("App Config"));
    }
    QProcess app;
    app.setProcessEnvironment(home.env(x.display()));
    app.start(QUILLO_BIN, {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const QString main = WaitForWindow(kMainTitle);
    ASSERT_FALSE(main.isEmpty()) << app.readAllStandardError().toStdString();

    // Nobody touches anything: after a minute of the desktop's idle time the rest screen
    // covers the work area (the whole screen: Xvfb has no panels).
    const QString title = QString::fromUtf8("Tervia System Br - Tela de descanço Matrix theme");
    const QString rest = WaitForWindow(title, 90000);
    ASSERT_FALSE(rest.isEmpty()) << "no rest screen after " << sinceLastInput.elapsed() / 1000
                                 << " s idle";
    EXPECT_GE(sinceLastInput.elapsed(), 60000);
    const QString where = Xdo({"getwindowgeometry", "--shell", rest});
    EXPECT_TRUE(where.contains("X=0\n") && where.contains("Y=0\n") &&
                where.contains("WIDTH=1280\n") && where.contains("HEIGHT=900"))
        << where.toStdString();

    // Falling characters above, and the strip of 85 pixels at the bottom with its text.
    QTest::qWait(1500);
    const QImage shot = Screenshot(x.display(), home.dir.filePath("rest.png"));
    ASSERT_EQ(shot.size(), QSize(1280, 900));
    const QList<QRgb> greens{qRgb(0, 128, 0), qRgb(206, 236, 213), qRgb(187, 255, 187),
                             qRgb(22, 79, 24)};
    EXPECT_GT(Count(shot, QRect(0, 0, 1280, 815), greens), 200) << "falling columns";
    EXPECT_GT(Count(shot, QRect(0, 815, 1280, 85), {qRgb(187, 255, 187)}), 200) << "the strip";
    EXPECT_EQ(Count(shot, QRect(0, 815, 1280, 85), {qRgb(0, 128, 0), qRgb(22, 79, 24)}), 0)
        << "no column runs into the strip";

    // A key: the user is back.
    Keys(rest, "space");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Xdo({"search", "--onlyvisible", "--name",
                        "^" + QRegularExpression::escape(title) + "$"})
                .isEmpty();
        },
        5000));
    EXPECT_FALSE(
        quillo::test::ReadBytes(home.settings() + "/Log.log").contains("Tempo ocioso contado"))
        << "the desktop's idle time was used";
    Keys(main, "ctrl+q");
    ASSERT_TRUE(app.state() == QProcess::NotRunning || app.waitForFinished(20000));
    EXPECT_EQ(app.exitCode(), 0);
}
