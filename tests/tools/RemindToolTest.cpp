// quillo-remind, run as the real program the user's timer starts, against a real SMTP server.
#include "Clock.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "OverdueFixture.h"
#include "OverdueService.h"
#include "SenderLock.h"
#include "SmtpSettings.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/types.h>
#include <csignal>

#include <sys/stat.h>

using overdue_test::AddLoan;
using quillo::ShortDateText;

namespace {

struct RemindRun {
    int code = -1;
    QString out;
    QString err;
};

// A user's home: settings, data folder and quota calendar where the program keeps them, an
// account on the test server and a loan that fell due yesterday.
class RemindTool : public ::testing::Test {
  protected:
    const QDate today{2026, 12, 16};
    const QString at = "16/12/2026 11:00:00";

    QString settings() const { return home.filePath("Documents/Tervia/Apps/Quillo Algo"); }
    QString data() const { return home.filePath("Documents/Tervia/Quillo Algo"); }
    QString control() const { return data() + "/FControle"; }

    void SetUp() override {
        // No keyring: the password stays in the file, where the program run reads it.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(QDir().mkpath(settings()));
        ASSERT_TRUE(QDir().mkpath(control()));
        QSettings(settings() + "/Mail.ini", QSettings::IniFormat)
            .setValue("Mail/ExtraCaFile", TestSmtpServer::certificate());
    }

    void account(const QString& aPassword = TestSmtpServer::password(), int aPort = 0) {
        TSMTPConfig cfg;
        cfg.Inicializar(settings() + "/");
        cfg.selectPreset(3);  // implicit TLS with AUTH, as the test server speaks it
        cfg.fields().Host = "127.0.0.1";
        cfg.fields().Porta = QString::number(aPort ? aPort : smtp.port());
        cfg.fields().Username = TestSmtpServer::user();
        cfg.fields().Senha = aPassword;
        cfg.fields().EMail = "jo@teste.local";
        cfg.Aceitar();
    }

    // A loan of "Duna", due yesterday, reminded at 10:00; yesterday's reminder was sent.
    void loanDueYesterday() {
        TCtrlDataMan calendar(control());
        TEmprestimoManager loans("Emprestimos", data(), &calendar);
        loans.initialize();
        TEmprestimo& e = AddLoan(loans, "Duna", today.addDays(-11), "10:00:00");
        e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
        e.set_p_CobraQuandoTempo(ShortDateText(today.addDays(-1)));
        e.set_p_DataAtrazo(ShortDateText(today.addDays(-1)));
        e.p_DatasCobranca() << ShortDateText(today.addDays(-1));
        id = e.p_ID();
        ASSERT_TRUE(loans.save());
    }

    // Today's entry of the loan's collection log is marked e-mailed.
    bool mailedToday() const {
        TCtrlDataMan calendar(control());
        TEmprestimoManager loans("Emprestimos", data(), &calendar);
        loans.initialize();
        if (loans.findByID(id) < 0) return false;
        TEmprestimo& e = *loans.p_EmprestimoAtu();
        e.CobraCreate();
        TCobrancaManager& log = *e.p_CobrancaManager();
        return log.CobrancaFind(ShortDateText(today)) >= 0 && log.p_CobrancaAtu()->p_EmailEnviado();
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("TMPDIR", tmp.path());  // what a run leaves behind shows here
        return env;
    }

    RemindRun run(const QStringList& aArgs) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QUILLO_REMIND_BIN, aArgs);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QString log() const {
        QFile f(settings() + "/Log.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // Every file under the home, with its bytes and time.
    QMap<QString, QByteArray> files() const {
        QMap<QString, QByteArray> all;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            all.insert(path, f.readAll() + QByteArray::number(
                                               it.fileInfo().lastModified().toMSecsSinceEpoch()));
        }
        return all;
    }

    TestSmtpServer smtp{"smtps"};
    QTemporaryDir home;
    QTemporaryDir tmp;
    QString id;
    quillo::ScopedClock clock{QDateTime(today, QTime(11, 0))};
};

}  // namespace

TEST_F(RemindTool, ALoanDueYesterdayIsRemindedAtTheFirstRunAndNotAgainAtTheSecond) {
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    account();
    loanDueYesterday();

    const RemindRun first = run({"--at", at});
    EXPECT_EQ(first.code, 0) << first.err.toStdString();
    ASSERT_EQ(smtp.count(), 1) << first.err.toStdString();
    EXPECT_EQ(smtp.envelope(0).value(1), "ana@teste.local");
    EXPECT_TRUE(smtp.parsed(0).value("subject").toString().startsWith("Cobrança de emprestimo"));
    EXPECT_TRUE(smtp.parsed(0).value("body").toString().contains("devolva Duna"));
    EXPECT_TRUE(mailedToday());
    EXPECT_TRUE(log().contains("Passagem feita: 1 lembrete(s) enviado(s)"));
    // The running program is told that its registers changed.
    EXPECT_TRUE(QFile::exists(settings() + "/Lembretes.marca"));

    const RemindRun second = run({"--at", "16/12/2026 11:20:00", "--verbose"});
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_EQ(smtp.count(), 1);
    EXPECT_TRUE(second.out.contains("Passagem feita: 0 lembrete(s)")) << second.out.toStdString();
}

// The window saves a loan while quillo-remind waits for a slow mail server: quillo-remind's
// save merges it instead of writing back the register it read before, and its own record of
// the reminder stays too.
TEST_F(RemindTool, ALoanSavedWhileItWaitsForASlowServerSurvivesAndSoDoesTheReminder) {
    TestSmtpServer slow{"smtps", 4};
    ASSERT_TRUE(slow.ok()) << slow.error().toStdString();
    account(TestSmtpServer::password(), slow.port());
    loanDueYesterday();
    QProcess remind;
    remind.setProcessEnvironment(environment());
    remind.start(QUILLO_REMIND_BIN, {"--at", at});
    // Logged in: it read the registers and waits for the answer to its mail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.logins() >= 1; }, 30000));
    {
        TCtrlDataMan calendar(control());
        TEmprestimoManager loans("Emprestimos", data(), &calendar);
        loans.initialize();
        AddLoan(loans, "Iracema", today, "15:00:00");
        ASSERT_TRUE(loans.save());
    }
    ASSERT_TRUE(remind.waitForFinished(60000));
    EXPECT_EQ(remind.exitCode(), 0) << remind.readAllStandardError().toStdString();
    EXPECT_EQ(slow.count(), 1);
    EXPECT_TRUE(mailedToday());
    TEmprestimoManager loans("Emprestimos", data());
    loans.initialize();
    QStringList things;
    for (const auto& e : loans.p_Emprestimos()) things << e->p_OQ();
    things.sort();
    EXPECT_EQ(things, (QStringList{"Livro\tDuna", "Livro\tIracema"}));
    // The reminder's result scheduled Duna's next collection date.
    ASSERT_GE(loans.findByID(id), 0);
    EXPECT_GT(quillo::TextToDate(loans.p_EmprestimoAtu()->p_DatasCobranca().last()), today);
}

TEST_F(RemindTool, ADryRunShowsTheMailAndChangesNoFile) {
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    account();
    loanDueYesterday();
    const auto before = files();

    const RemindRun r = run({"--at", at, "--dry-run"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Enviaria para ana@teste.local: Cobrança de emprestimo"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Ensaio: 1 lembrete(s) seriam enviados")) << r.out.toStdString();
    EXPECT_EQ(smtp.count(), 0);
    EXPECT_EQ(files(), before);
    EXPECT_FALSE(mailedToday());
}

TEST_F(RemindTool, ALockedSenderSkipsThePassAndALockLeftByADeadProgramIsTakenOver) {
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    account();
    loanDueYesterday();
    {
        quillo::TSenderLock held(settings());
        ASSERT_TRUE(held.tryLock());
        const RemindRun r = run({"--at", at});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(smtp.count(), 0);
        EXPECT_FALSE(mailedToday());
        EXPECT_TRUE(log().contains("passagem pulada")) << log().toStdString();
    }
    // A sender killed while its server was still answering leaves the lock behind: stale.
    TestSmtpServer slow("smtps", 30);
    ASSERT_TRUE(slow.ok()) << slow.error().toStdString();
    account(TestSmtpServer::password(), slow.port());
    {
        QProcess killed;
        killed.setProcessEnvironment(environment());
        killed.start(QUILLO_REMIND_BIN, {"--at", at});
        ASSERT_TRUE(killed.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(settings() + "/Lembretes.lock") && waited.elapsed() < 20000)
            QThread::msleep(20);
        ASSERT_TRUE(QFile::exists(settings() + "/Lembretes.lock"));
        killed.kill();
        ASSERT_TRUE(killed.waitForFinished(10000));
    }
    EXPECT_TRUE(QFile::exists(settings() + "/Lembretes.lock"));
    account();
    const RemindRun r = run({"--at", at});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(smtp.count(), 1);
    EXPECT_FALSE(QFile::exists(settings() + "/Lembretes.lock"));
}

TEST_F(RemindTool, AWrongPasswordExitsOneAndLeavesTheEntryUnmarked) {
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    account("errada");
    loanDueYesterday();
    const RemindRun r = run({"--at", at});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("não enviado")) << r.err.toStdString();
    EXPECT_EQ(smtp.count(), 0);
    EXPECT_FALSE(mailedToday());
    EXPECT_TRUE(log().contains("1 falha(s)")) << log().toStdString();
}

// Usage and settings errors: exit 2 with one line on standard error, and no pass.
TEST_F(RemindTool, UsageAndSettingsErrorsExitTwoWithOneLine) {
    loanDueYesterday();
    struct Case {
        QStringList args;
        bool account;
        QString says;
    };
    const QList<Case> cases = {
        {{"--at", at}, false, "SMTPConfig.ini não existe"},
        {{"--at", "32/12/2026 10:00:00"}, true, "--at espera"},
        {{"--at"}, true, "--at precisa"},
        {{"--depressa"}, true, "opção desconhecida \"--depressa\""},
    };
    for (const Case& c : cases) {
        if (c.account && !QFile::exists(settings() + "/SMTPConfig.ini")) account();
        const RemindRun r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("quillo-remind: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(settings() + "/Log.log"));
    EXPECT_EQ(smtp.count(), 0);
}

// A wrong password is not offered to the server at every run of the timer: three refused logins
// pause sending for both programs until the user resumes it or changes the account.
TEST_F(RemindTool, ThreeRefusedLoginsPauseTheRunsUntilTheAccountChanges) {
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    account("errada");
    loanDueYesterday();
    const QString pauseFile = settings() + "/Lembretes.pausa";
    const auto runAt = [&](const QString& aTime) { return run({"--at", "16/12/2026 " + aTime}); };
    const auto failThrice = [&](const QStringList& aTimes, int aLoginsBefore) {
        for (int i = 0; i < 3; ++i) {
            const RemindRun r = runAt(aTimes[i]);
            EXPECT_EQ(r.code, 1) << r.err.toStdString();
            EXPECT_EQ(smtp.logins(), aLoginsBefore + i + 1);
        }
        EXPECT_TRUE(QFile::exists(pauseFile));
    };
    const auto skipped = [&](const QString& aTime, int aLogins) {
        const RemindRun r = runAt(aTime);
        EXPECT_EQ(r.code, 2) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith("quillo-remind: " + TOverdueService::PausedText()))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("passagem pulada")) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_EQ(smtp.logins(), aLogins);
    };

    failThrice({"11:00:00", "11:15:00", "11:30:00"}, 0);
    EXPECT_TRUE(log().contains(TOverdueService::PausedText())) << log().toStdString();
    skipped("11:45:00", 3);
    skipped("12:00:00", 3);
    EXPECT_TRUE(log().contains("passagem pulada")) << log().toStdString();
    EXPECT_FALSE(mailedToday());

    // The running program holds the same pause: its pass tries nothing, and "Retomar" lifts it
    // for quillo-remind too.
    {
        quillo::ScopedClock later(QDateTime(today, QTime(12, 5)));
        TCtrlDataMan calendar(control());
        TEmprestimoManager loans("Emprestimos", data(), &calendar);
        loans.initialize();
        TOverdueService service(loans, calendar);
        service.set_p_Transport([port = smtp.port()] {
            return overdue_test::TransportFor(port, TestSmtpServer::user(), "errada",
                                              TestSmtpServer::certificate());
        });
        service.set_p_PauseFolder(settings());
        EXPECT_TRUE(service.p_Paused());
        service.RunPass();
        ASSERT_TRUE(service.waitIdle(60000));
        EXPECT_EQ(smtp.logins(), 3);
        EXPECT_TRUE(service.failures().isEmpty());
        service.Resume();
        EXPECT_FALSE(service.p_Paused());
        EXPECT_FALSE(QFile::exists(pauseFile));
    }
    failThrice({"12:10:00", "12:20:00", "12:30:00"}, 3);
    skipped("12:40:00", 6);

    // The corrected password lifts the pause at the next run.
    account();
    const RemindRun fixed = runAt("12:50:00");
    EXPECT_EQ(fixed.code, 0) << fixed.err.toStdString();
    EXPECT_EQ(smtp.logins(), 7);
    EXPECT_EQ(smtp.count(), 1);
    EXPECT_TRUE(mailedToday());
    EXPECT_FALSE(QFile::exists(pauseFile));
    EXPECT_TRUE(log().contains("SMTPConfig.ini mudou desde a pausa")) << log().toStdString();
}

// A settings file without a usable account (empty, binary, another encoding, no server) is a
// settings error naming the key: the borrowers' reminders never go through a server the user
// did not choose, such as the maker's relay.
TEST_F(RemindTool, ASettingsFileWithoutAUsableAccountIsASettingsError) {
    loanDueYesterday();
    // Notepad's "Unicode": UTF-16 with its BOM, read as such and judged by what it says.
    const QByteArray hostless = "[Geral]\r\nSMTPType=6\r\n[SMTP]\r\nPorta=25\r\n";
    QByteArray utf16;
    for (const char c : hostless) utf16 += QByteArray(1, c) + '\0';
    const struct {
        const char* what;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "Geral/SMTPType"},
        {"binary", QByteArray("\x00\xff\xfe\x01\x02garbage\x00\x80", 16), "Geral/SMTPType"},
        {"UTF-16 without a server", "\xff\xfe" + utf16, "SMTP/Host"},
        {"no server", "[Geral]\r\nSMTPType=6\r\n[SMTP]\r\nPorta=587\r\n", "SMTP/Host"},
        {"the prompt", "[Geral]\r\nSMTPType=5\r\n", "Geral/SMTPType=5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(settings());
        QFile f(settings() + "/SMTPConfig.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const RemindRun r = run({"--at", at});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("tervia")) << r.err.toStdString();
        EXPECT_EQ(smtp.count(), 0);
    }
}

// A FIFO in place of a file it reads (left by a tool, or a mistake) must not hang a run, least
// of all while it holds the sender lock: each is a file error naming it, and the run ends.
TEST_F(RemindTool, AFifoInPlaceOfASettingsFileIsAnErrorNotAHang) {
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    const struct {
        const char* file;
        int code;  // -1: any, as long as the run ends
    } cases[] = {
        {"SMTPConfig.ini", 2}, {"Cifras.ini", -1},      {"Log.ini", -1},        {"Mail.ini", -1},
        {"Crash.ini", -1},     {"Lembretes.pausa", -1}, {"Lembretes.lock", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QDir(settings()).removeRecursively();
        QDir().mkpath(settings());
        if (QLatin1String(c.file) != QLatin1String("SMTPConfig.ini")) account();
        const QString fifo = settings() + "/" + c.file;
        QFile::remove(fifo);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        loanDueYesterday();
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QUILLO_REMIND_BIN, {"--at", at});
        const bool ended = p.waitForFinished(30000);
        if (!ended) p.kill();
        ASSERT_TRUE(ended) << "quillo-remind hung on a FIFO " << c.file;
        if (c.code >= 0) {
            EXPECT_EQ(p.exitCode(), c.code);
        }
        const QString said = QString::fromUtf8(p.readAllStandardError()) + log();
        EXPECT_TRUE(said.contains(QString(c.file) + " não é um arquivo comum") ||
                    said.contains(QString(c.file) + ": "))
            << said.toStdString();
    }
}

// A run leaves no scratch folder behind: a real run makes none, a trial removes its own.
TEST_F(RemindTool, NoRunLeavesAScratchFolderBehind) {
    account();
    loanDueYesterday();
    for (const QStringList& args :
         {QStringList{"--at", at, "--dry-run"}, QStringList{"--at", at}}) {
        const RemindRun r = run(args);
        EXPECT_NE(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(QDir(tmp.path()).isEmpty())
            << args.join(' ').toStdString() << ": "
            << QDir(tmp.path())
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                   .join(' ')
                   .toStdString();
    }
    // A trial ended by SIGTERM while its copy exists takes the copy along. It is caught
    // stopped with the copy in place, so the signal surely lands while it is there.
    bool caught = false;
    for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QUILLO_REMIND_BIN, {"--at", at, "--dry-run"});
        ASSERT_TRUE(p.waitForStarted(10000));
        const QDir scratch(tmp.path());
        while (p.state() == QProcess::Running) {
            if (!scratch.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) {
                ::kill(pid_t(p.processId()), SIGSTOP);
                caught = !scratch.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
                ::kill(pid_t(p.processId()), SIGTERM);
                ::kill(pid_t(p.processId()), SIGCONT);
                break;
            }
            QThread::usleep(200);
        }
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_TRUE(QDir(tmp.path()).isEmpty())
            << QDir(tmp.path())
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                   .join(' ')
                   .toStdString();
    }
    EXPECT_TRUE(caught);
}

namespace {
// A session bus of the test's own (dbus-daemon) with the notification server of
// tests/servers/notification_server.py on it, which writes down each notification it gets.
struct NotificationBus {
    QTemporaryDir dir;
    QProcess daemon, server;
    QString address;
    NotificationBus() {
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                                     "--address=unix:tmpdir=" + dir.path()});
        if (!daemon.waitForReadyRead(10000)) return;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        server.setProcessEnvironment(env);
        server.start(
            "/usr/bin/python3",
            {QStringLiteral(QUILLO_SOURCE_DIR "/tests/servers/notification_server.py"), log()});
        if (!server.waitForReadyRead(10000) || !server.readLine().startsWith("READY"))
            address.clear();
    }
    ~NotificationBus() {
        for (QProcess* p : {&server, &daemon}) {
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
        }
    }
    QString log() const { return dir.filePath("notificacoes.jsonl"); }
    QStringList received() const {
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};
}  // namespace

// A reminder that fails while the program is closed is told on the desktop, once per loan and
// reason however many runs meet it; a click would open the program; the setting turns it off.
TEST_F(RemindTool, AFailedReminderIsNotifiedOnTheDesktopOnce) {
    NotificationBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "no private session bus";
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int port = closed.serverPort();
    closed.close();  // nobody listens there: the connection is refused
    account(TestSmtpServer::password(), port);
    loanDueYesterday();
    const auto runOnBus = [&] {
        QProcess p;
        QProcessEnvironment env = environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
        p.setProcessEnvironment(env);
        p.start(QUILLO_REMIND_BIN, {"--at", at});
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    EXPECT_EQ(runOnBus(), 1);
    ASSERT_EQ(bus.received().size(), 1) << bus.received().join('\n').toStdString();
    const QString shown = bus.received().first();
    EXPECT_TRUE(shown.contains("\"summary\": \"Lembrete n\\u00e3o enviado\""))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("Conex\\u00e3o recusada")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\"actions\": [\"default\"")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("desktop-entry")) << shown.toStdString();

    EXPECT_EQ(runOnBus(), 1);  // the same failure again: not told twice
    EXPECT_EQ(bus.received().size(), 1);

    QSettings off(settings() + "/Notificacoes.ini", QSettings::IniFormat);
    off.setValue("Notificacoes/Ativas", false);
    off.sync();
    QFile::remove(settings() + "/Notificacoes.enviadas");
    EXPECT_EQ(runOnBus(), 1);
    EXPECT_EQ(bus.received().size(), 1);
}
