// The SMTP settings and the program's sending operations, against real servers.
#include "MailServers.h"
#include "MailSettings.h"
#include "SmtpPresets.h"
#include "SmtpSettings.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using quillo::CollectionMailFooter;
using quillo::InternetReachable;
using quillo::LoadMailSettings;
using quillo::Mail;

using quillo::test::LogCapture;
using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

namespace {
// The fixture saves the process-wide mail settings and restores them after each test, so tests
// that move hosts or change the relay password do not leak into later tests. It also makes the
// test servers' certificate trusted for every TLS preset.
class SMTPConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = Mail();
        Mail().extraCaFile = TestSmtpServer::certificate();
    }
    void TearDown() override { Mail() = saved; }
    // Points a preset at a local server.
    void useServer(TSMTPConfig& cfg, int preset, const TestSmtpServer& server) {
        cfg.selectPreset(preset);
        cfg.fields().Host = "127.0.0.1";
        cfg.fields().Porta = QString::number(server.port());
        cfg.fields().Username = TestSmtpServer::user();
        cfg.fields().Senha = TestSmtpServer::password();
        cfg.fields().Empresa = "Casa";
        // ApplySettings turns the edited fields into the transport used for sending; a test that
        // skips it would send with the preset's values.
        ASSERT_TRUE(cfg.ApplySettings());
    }
    MailSettings saved;
    // Constructed with true; one test sets InternetReachable to false itself to show the flag does
    // not block sending.
    quillo::ScopedInternetReachable reachable{true};
    QTemporaryDir dir;
    LogCapture log;
};
}  // namespace

TEST_F(SMTPConfig, FirstStartComesUpOnTheRelayAndFeedBackWaitsForAnIdentity) {
    TSMTPConfig cfg;
    // With no SMTPConfig.ini in the folder, the configuration comes up on preset 0, filled from
    // the relay account in the mail settings.
    cfg.Inicializar(dir.path());
    // The password is loaded separately from the other fields; the relay preset takes it from the
    // mail settings.
    ASSERT_TRUE(cfg.loadPassword());
    EXPECT_EQ(cfg.fields().SMTPTypeIndex, 0);
    EXPECT_EQ(cfg.p_SMTPType(), "TerviaNoReply");
    EXPECT_EQ(cfg.fields().Host, Mail().relayHost);
    EXPECT_EQ(cfg.fields().Username, Mail().relayUser);
    EXPECT_EQ(cfg.fields().Senha, "Wq7Rb2Nx9Kd4");
    EXPECT_EQ(cfg.fields().Porta, "587");
    EXPECT_EQ(cfg.fields().Nome, QString::fromUtf8("Usuário"));
    EXPECT_EQ(cfg.fields().Empresa, "Empresa");
    EXPECT_EQ(cfg.fields().EMail, Mail().contactAddress);
    EXPECT_EQ(cfg.fields().CC, "");  // copies only where the user asks for them
    EXPECT_EQ(cfg.fields().CCO, "");
    EXPECT_EQ(cfg.conditionsLabel(), QString::fromUtf8("Limitações Tervia"));
    // FeedBack refuses to send while the sender address is still the default contact address from
    // the mail settings.
    EXPECT_FALSE(cfg.FeedBack("Crash no projeto", {"x"}, cfg.fields().EMail, 0, true));
    int hour = -1, day = -1;
    // MailLimits gives hourly and daily quotas per preset index: 1 and 6 for the relay. Index 5 is
    // the "choose an item" prompt and gets 0, so nothing is allowed there.
    TSMTPConfig::MailLimits(0, hour, day);
    EXPECT_EQ(hour, 1);
    EXPECT_EQ(day, 6);
    TSMTPConfig::MailLimits(5, hour, day);
    EXPECT_EQ(day, 0);
}

TEST_F(SMTPConfig, StoredSettingsWinOverThePresetAndThePasswordIsStoredEnciphered) {
    {
        TSMTPConfig cfg;
        cfg.Inicializar(dir.path());
        // Preset 3 (GMail) is chosen, then its host and password are replaced before saving.
        cfg.selectPreset(3);
        cfg.fields().Host = "smtp.minha-empresa.com.br";
        cfg.fields().Senha = "minha senha secreta";
        cfg.Aceitar();
        EXPECT_EQ(cfg.lblInfo(), "Gravado com sucesso.");
    }
    const QByteArray ini = ReadBytes(dir.filePath("SMTPConfig.ini"));
    // The stored file must not contain the password in readable form.
    EXPECT_FALSE(ini.contains("minha senha"));
    TSMTPConfig cfg;
    cfg.Inicializar(dir.path());
    // A fresh configuration leaves Senha empty until loadPassword is called; the other fields are
    // read at once.
    EXPECT_EQ(cfg.fields().Senha, "");  // read only when a sending or the window needs it
    ASSERT_TRUE(cfg.loadPassword());
    EXPECT_EQ(cfg.p_SMTPType(), "GMail");
    // The saved host wins over the preset's own host on reload, while security and login still
    // follow the preset: implicit TLS with login for GMail.
    EXPECT_EQ(cfg.fields().Host, "smtp.minha-empresa.com.br");
    EXPECT_EQ(cfg.fields().Senha, "minha senha secreta");
    EXPECT_EQ(cfg.transport().security, TSmtpTransport::ImplicitTls);
    EXPECT_TRUE(cfg.transport().login);

    // Switching preset clears the account fields and sets the preset's port, here 26 for Pop with
    // plain transport and no login.
    cfg.selectPreset(1);  // Pop
    EXPECT_EQ(cfg.fields().Host, "");
    EXPECT_EQ(cfg.fields().Username, "");
    EXPECT_EQ(cfg.fields().Senha, "");
    EXPECT_EQ(cfg.fields().Porta, "26");
    ASSERT_TRUE(cfg.ApplySettings());
    EXPECT_EQ(cfg.transport().security, TSmtpTransport::Plain);
    EXPECT_FALSE(cfg.transport().login);

    cfg.fields().Porta = "porta";
    // A port that is not a number stops Aceitar from writing, so the reload below still finds
    // preset 3 from the earlier save.
    cfg.Aceitar();  // not a number: nothing is written
    EXPECT_EQ(log.count("Erro de Conversão de tipos."), 2);
    TSMTPConfig again;
    again.Inicializar(dir.path());
    EXPECT_EQ(again.fields().SMTPTypeIndex, 3);
}

TEST_F(SMTPConfig, AReminderWithTheCollectionFooterArrivesOverEachTransport) {
    // The logo file in the program folder is attached to mails that carry the collection footer.
    WriteBytes(dir.filePath("Tervia Logo Bilboard.jpg"), "JPEGDATA");
    // Preset 1 uses plain transport, 4 STARTTLS and 3 implicit TLS, so each case needs the
    // matching test server mode.
    for (int preset : {1, 4, 3}) {  // Pop: plain; Yahoo: STARTTLS; GMail: implicit TLS
        SCOPED_TRACE(preset);
        TestSmtpServer server(preset == 1 ? "plain" : preset == 4 ? "starttls" : "smtps");
        ASSERT_TRUE(server.ok());
        TSMTPConfig cfg;
        cfg.setProgramFolder(dir.path());
        useServer(cfg, preset, server);
        QStringList body = {"Ana, por favor devolva o livro Dom Casmurro."};
        body << CollectionMailFooter();
        ASSERT_TRUE(cfg.SendMail("Lembrete", body, "jo@teste.local", "ana@teste.local", QString(),
                                 QString(), 0, true, nullptr))
            << cfg.mmoInfo().join('\n').toStdString();
        ASSERT_EQ(server.count(), 1);
        const QByteArray mail = server.message(0);
        // SendMail adds "Feed From: " plus the company field to the subject.
        EXPECT_TRUE(mail.contains("Subject: LembreteFeed From: Casa\r\n"));
        EXPECT_TRUE(mail.contains("Para parar de receber"));
        EXPECT_TRUE(mail.contains("filename=\"Tervia Logo Bilboard.jpg\""));
        EXPECT_TRUE(mail.contains(QByteArray("JPEGDATA").toBase64()));
        // mmoInfo collects error lines, so it stays empty after a successful send.
        EXPECT_TRUE(cfg.mmoInfo().isEmpty());
    }
}

TEST_F(SMTPConfig, FeedBackGoesToTheAccountWrappedForTheReader) {
    TestSmtpServer server("plain");
    ASSERT_TRUE(server.ok());
    TSMTPConfig cfg;
    cfg.setProgramFolder(dir.path());
    useServer(cfg, 1, server);
    cfg.fields().CC = "copia@teste.local";
    // Without the logo the report still goes, only without the picture.
    ASSERT_TRUE(cfg.FeedBack("Crash no projeto", {"linha"}, "jo@teste.local", 0, true));
    ASSERT_EQ(server.count(), 1);
    EXPECT_FALSE(server.message(0).contains(QByteArray("JPEGDATA").toBase64()));
    WriteBytes(dir.filePath("Tervia Logo Bilboard.jpg"), "JPEGDATA");
    ASSERT_TRUE(
        cfg.FeedBack("Crash no projeto", {"linha 1", "linha 2"}, "jo@teste.local", 0, true));
    ASSERT_EQ(server.count(), 2);
    // The report goes to the account's own login user, with the CC field added after it and the
    // given sender first in the envelope.
    EXPECT_EQ(server.envelope(1),
              (QStringList{"jo@teste.local", TestSmtpServer::user(), "copia@teste.local"}));
    // The report lines are joined with CRLF inside a <pre> block, so their line breaks survive in
    // an HTML reader.
    EXPECT_TRUE(server.message(1).contains("<pre>\r\nlinha 1\r\nlinha 2\r\n</pre>"));
    EXPECT_TRUE(server.message(1).contains(QByteArray("JPEGDATA").toBase64()));
}

// The connectivity flag only informs: with the maker's site unreachable a local server still
// gets the mail, and the test sending says so.
TEST_F(SMTPConfig, TheConfiguredServerIsTriedWhateverTheConnectivityFlagSays) {
    TestSmtpServer server("plain");
    ASSERT_TRUE(server.ok());
    TSMTPConfig cfg;
    cfg.Inicializar(dir.path());
    useServer(cfg, 1, server);
    cfg.fields().EMail = "jo@teste.local";
    // The connectivity flag is only informational: all three sends below still reach the local
    // server, giving a count of 3.
    InternetReachable = false;
    EXPECT_TRUE(
        cfg.SendMail("x", {"y"}, "a@teste.local", "d@teste.local", {}, {}, 1, false, nullptr))
        << cfg.mmoInfo().join('\n').toStdString();
    EXPECT_TRUE(cfg.FeedBack("Crash no projeto", {"linha"}, "jo@teste.local", 0, true));
    QSignalSpy tested(&cfg, &TSMTPConfig::testFinished);
    cfg.TestarEnvio();
    // TestarEnvio returns before the mail is sent, so the result is awaited through the
    // testFinished signal.
    ASSERT_TRUE(tested.wait(20000));
    EXPECT_TRUE(cfg.p_TestOK());
    EXPECT_EQ(cfg.lblInfo(), "Uma mensagem foi enviada para: jo@teste.local");
    EXPECT_EQ(server.count(), 3);
}

TEST_F(SMTPConfig, ATestSendLeavesTheEventLoopFreeAndASecondSendIsRefused) {
    QTcpServer silent;  // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TSMTPConfig cfg;
    // Preset 1 is plain with no login, and the silent server never sends a greeting, so the test
    // send can only end by timing out.
    cfg.selectPreset(1);
    cfg.fields().Host = "127.0.0.1";
    cfg.fields().Porta = QString::number(silent.serverPort());
    cfg.fields().Username = "conta@teste.local";
    cfg.fields().Senha = "x";
    cfg.fields().EMail = "jo@teste.local";
    ASSERT_TRUE(cfg.ApplySettings());
    QSignalSpy tested(&cfg, &TSMTPConfig::testFinished);
    QElapsedTimer clock;
    clock.start();
    cfg.TestarEnvio();
    EXPECT_LT(clock.elapsed(), 1000);  // returns at once: the answer comes by a signal
    EXPECT_TRUE(cfg.p_Testing());
    EXPECT_EQ(cfg.lblInfo(), "Enviando mensagem de teste...");
    // While the test send runs, both the asynchronous and the blocking send are refused, and each
    // writes the refusal line to the log. That gives the count of 2, with the subject and its
    // suffix in each line.
    EXPECT_FALSE(cfg.StartSendMail("outro", {"z"}, "a@b.c", "d@e.f", {}, {}, 1, false, nullptr));
    EXPECT_FALSE(cfg.SendMail("outro", {"z"}, "a@b.c", "d@e.f", {}, {}, 1, false, nullptr));
    EXPECT_EQ(log.count("um envio já está em andamento; pedido recusado (outroFeed From: "), 2);
    ASSERT_TRUE(tested.wait(30000));
    // The signal's first argument is the result; here false, after the read limit ran out.
    EXPECT_FALSE(tested.first().first().toBool());
    EXPECT_FALSE(cfg.p_TestOK());
    EXPECT_TRUE(cfg.lblInfo().startsWith("Erro! Tempo esgotado sem resposta do servidor (28)"))
        << cfg.lblInfo().toStdString();
    // The sending state is cleared once the failed test send has reported.
    EXPECT_FALSE(cfg.p_Sending());
}

TEST_F(SMTPConfig, DestroyedWhileSendingItCancelsAndDropsTheAnswer) {
    QTcpServer held;  // accepts and holds the line, as a stuck server would
    ASSERT_TRUE(held.listen(QHostAddress::LocalHost));
    auto cfg = std::make_unique<TSMTPConfig>();
    // Preset 0 takes its time-outs from the mail settings, so without cancellation the send would
    // wait for a long time.
    cfg->selectPreset(0);  // the relay's long time-outs
    cfg->fields().Host = "127.0.0.1";
    cfg->fields().Porta = QString::number(held.serverPort());
    ASSERT_TRUE(cfg->ApplySettings());
    bool answered = false;
    QObject::connect(cfg.get(), &TSMTPConfig::mailSent, [&] { answered = true; });
    ASSERT_TRUE(cfg->StartSendMail("x", {"y"}, "a@b.c", "d@e.f", {}, {}, 1, false, nullptr));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.hasPendingConnections(); }, 5000));
    QElapsedTimer clock;
    clock.start();
    // Destroying the configuration cancels the send running in the background and does not wait
    // for the time-out.
    cfg.reset();
    EXPECT_LT(clock.elapsed(), 5000);  // far below the relay's time-out
    QTest::qWait(200);
    // The 200 ms wait lets any late signal arrive; mailSent must not fire for a destroyed object.
    EXPECT_FALSE(answered);
}

// The relay's password is a setting like the cipher keys: Mail.ini may replace the default.
TEST_F(SMTPConfig, TheRelayPasswordComesFromTheMailSettings) {
    // A missing Mail.ini leaves the built-in relay password in place.
    LoadMailSettings(dir.filePath("Mail.ini"));  // no file: the default stays
    EXPECT_EQ(Mail().relayPassword, "Wq7Rb2Nx9Kd4");
    {
        QSettings ini(dir.filePath("Mail.ini"), QSettings::IniFormat);
        ini.setValue("Mail/RelayPassword", "nova-senha-do-relay");
    }
    LoadMailSettings(dir.filePath("Mail.ini"));
    TSMTPConfig cfg;
    cfg.Inicializar(dir.path());
    ASSERT_TRUE(cfg.loadPassword());
    EXPECT_EQ(cfg.fields().Senha, "nova-senha-do-relay");
    cfg.selectPreset(1);
    // Switching to another preset and back refills the relay password from the mail settings, not
    // from the field's old value.
    cfg.selectPreset(0);
    EXPECT_EQ(cfg.fields().Senha, "nova-senha-do-relay");
}

// Every entry of the preset list, from the fields it fills to the connection and the quota.
TEST_F(SMTPConfig, EachPresetFillsTheServerAndSetsTheConnectionAndTheQuota) {
    // The services' hosts are settings: a Mail.ini may have moved each of them.
    Mail().relayHost = "relay.exemplo";
    Mail().hotmailHost = "hotmail.exemplo";
    Mail().gmailHost = "gmail.exemplo";
    Mail().yahooHost = "yahoo.exemplo";
    Mail().defaultTimeoutMs = 45000;
    using S = TSmtpTransport::Security;
    const struct {
        const char* item;
        const char* type;
        const char* host;
        const char* port;
        bool relayAccount;
        S security;
        bool login;
        int timeoutMs;
        const char* conditions;  // null: the caption is hidden
        int perHour, perDay;
    } cases[] = {
        {"Tervia NoReply", "TerviaNoReply", "relay.exemplo", "587", true, S::Plain, false, 45000,
         "Limitações Tervia", 1, 6},
        {"Pop", "Pop", "", "26", false, S::Plain, false, 10000, nullptr, 500, 12000},
        {"Hotmail", "Hotmail", "hotmail.exemplo", "587", false, S::StartTls, true, 10000, nullptr,
         500, 12000},
        {"GMail", "GMail", "gmail.exemplo", "465", false, S::ImplicitTls, true, 10000,
         "Condições GMail", 500, 12000},
        {"Yahoo", "Yahoo", "yahoo.exemplo", "587", false, S::StartTls, true, 10000,
         "Condições Yahoo", 500, 12000},
    };
    // The five presets are followed by two entries, so the list holds 5 + 2 = 7 items: index 5 is
    // the prompt and index 6 is the custom account.
    ASSERT_EQ(TSMTPConfig::PresetItems().size(), std::size(cases) + 2);
    EXPECT_EQ(TSMTPConfig::PresetItems()[5], "Por favor escolha um item");
    EXPECT_EQ(TSMTPConfig::PresetItems()[6], "Personalizado");
    for (int index = 0; index < int(std::size(cases)); ++index) {
        const auto& c = cases[index];
        SCOPED_TRACE(c.item);
        EXPECT_EQ(TSMTPConfig::PresetItems()[index], QString::fromUtf8(c.item));
        TSMTPConfig cfg;
        // Old credentials are filled in first. Every preset replaces them: the relay with its
        // account, the others with empty values.
        cfg.fields().Username = "antes";
        cfg.fields().Senha = "antes";
        cfg.selectPreset(index);
        EXPECT_EQ(cfg.fields().SMTPTypeIndex, index);
        EXPECT_EQ(cfg.p_SMTPType(), c.type);
        EXPECT_EQ(cfg.fields().Host, c.host);
        EXPECT_EQ(cfg.fields().Porta, c.port);
        EXPECT_EQ(cfg.fields().Username, c.relayAccount ? Mail().relayUser : "");
        EXPECT_EQ(cfg.fields().Senha, c.relayAccount ? Mail().relayPassword : "");
        EXPECT_EQ(cfg.conditionsVisible(), c.conditions != nullptr);
        if (c.conditions) {
            EXPECT_EQ(cfg.conditionsLabel(), QString::fromUtf8(c.conditions));
        }
        ASSERT_TRUE(cfg.ApplySettings());
        EXPECT_EQ(cfg.transport().security, c.security);
        EXPECT_EQ(cfg.transport().login, c.login);
        // Only the relay uses the default time-out from the settings (45000 ms here); the other
        // presets use 10000 ms for both limits.
        EXPECT_EQ(cfg.transport().connectTimeoutMs, c.timeoutMs);
        EXPECT_EQ(cfg.transport().readTimeoutMs, c.timeoutMs);
        int hour = -1, day = -1;
        TSMTPConfig::MailLimits(index, hour, day);
        EXPECT_EQ(hour, c.perHour);
        EXPECT_EQ(day, c.perDay);
    }

    // The prompt at the end of the list is no preset: nothing is sent until one is chosen.
    TSMTPConfig cfg;
    cfg.selectPreset(3);
    // Choosing the prompt after GMail keeps GMail's type and conditions caption, and the prompt's
    // quota of 0 allows no mail.
    cfg.selectPreset(5);
    EXPECT_EQ(cfg.p_SMTPType(), "GMail");
    EXPECT_EQ(cfg.conditionsLabel(), QString::fromUtf8("Condições GMail"));
    int hour = -1, day = -1;
    TSMTPConfig::MailLimits(5, hour, day);
    EXPECT_EQ(hour, 0);
    EXPECT_EQ(day, 0);
}

// An account of the user's own: stored and read back as "Personalizado" with its own
// security and login, mails within an account's quotas, and every mail From the user.
TEST_F(SMTPConfig, ACustomAccountKeepsItsSecurityAndLoginAndSendsFromTheUser) {
    using S = TSmtpTransport::Security;
    const struct {
        const char* server;
        S security;
        bool noPassword;
    } cases[] = {
        {"plain", S::Plain, true},
        {"starttls", S::StartTls, false},
        {"smtps", S::ImplicitTls, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        QTemporaryDir folder;
        TestSmtpServer server(c.server);
        ASSERT_TRUE(server.ok());
        {
            TSMTPConfig cfg;
            cfg.Inicializar(folder.path());
            TSMTPConfig::Fields f = cfg.fields();
            f.SMTPTypeIndex = quillo::kCustomPresetIndex;
            f.Host = "127.0.0.1";
            f.Porta = QString::number(server.port());
            f.Seguranca = c.security;
            f.SemSenha = c.noPassword;
            f.Username = c.noPassword ? "" : TestSmtpServer::user();
            f.Senha = c.noPassword ? "" : TestSmtpServer::password();
            f.EMail = "jo@teste.local";
            // Aceitar is given an edited copy of the fields, which it stores.
            cfg.Aceitar(f);
        }
        QSettings ini(folder.filePath("SMTPConfig.ini"), QSettings::IniFormat);
        // The custom account is stored under index 6 in the settings file.
        EXPECT_EQ(ini.value("Geral/SMTPType").toInt(), 6);
        TSMTPConfig cfg;
        cfg.Inicializar(folder.path());
        EXPECT_EQ(cfg.p_SMTPType(), "Personalizado");
        EXPECT_EQ(cfg.fields().Host, "127.0.0.1");
        EXPECT_EQ(cfg.transport().security, c.security);
        // Login follows SemSenha: the account without a password connects without logging in.
        EXPECT_EQ(cfg.transport().login, !c.noPassword);
        // The mail is sent From the user's address, and the test send goes out from it as well.
        EXPECT_EQ(cfg.senderAddress(), "jo@teste.local");
        int hour = -1, day = -1;
        TSMTPConfig::MailLimits(cfg.fields().SMTPTypeIndex, hour, day);
        EXPECT_EQ(hour, 500);
        EXPECT_EQ(day, 12000);
        QSignalSpy done(&cfg, &TSMTPConfig::testFinished);
        cfg.TestarEnvio();
        ASSERT_TRUE(done.wait(20000));
        EXPECT_TRUE(done.first().first().toBool()) << cfg.mmoInfo().join('\n').toStdString();
        ASSERT_EQ(server.count(), 1);
        EXPECT_TRUE(server.message(0).contains("jo@teste.local"));
    }
    // The maker's relay sends as itself.
    TSMTPConfig relay;
    relay.Inicializar(dir.path());
    // The relay preset uses its own account as the sender instead of the user's address.
    EXPECT_EQ(relay.senderAddress(), Mail().relayUser);
}

// The maker's relay only where the user chose it: a first start (no file) shows it, a file
// naming it uses it, and a damaged file or one without the account chosen is no account.
TEST(SMTPAccount, TheRelayOnlyWhenChosenAndADamagedFileIsNoAccount) {
    const struct {
        const char* what;
        const char* file;  // nullptr: no file at all
        bool usable;
        const char* problemKey;
        bool relayShown;
    } cases[] = {
        {"first start", nullptr, false, "não existe", true},
        {"relay chosen", "[Geral]\r\nSMTPType=0\r\n", true, "", true},
        {"empty", "", false, "Geral/SMTPType", false},
        {"custom without server", "[Geral]\r\nSMTPType=6\r\n", false, "SMTP/Host", false},
        {"custom",
         "[Geral]\r\nSMTPType=6\r\n[SMTP]\r\nHost=mail.exemplo\r\nPorta=587\r\n"
         "Username=eu\r\n",
         true, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        if (c.file) {
            QFile f(dir.filePath("SMTPConfig.ini"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        // accountProblem is empty only for a usable account; otherwise it names what is missing,
        // such as the absent file or a missing key.
        TSMTPConfig cfg;
        cfg.Inicializar(dir.path());
        const QString problem = cfg.accountProblem();
        EXPECT_EQ(problem.isEmpty(), c.usable) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problemKey))) << problem.toStdString();
        // The relay host appears in the fields only on a first start or when the file names preset
        // 0. A damaged file or a custom entry without a host does not fall back to the relay for
        // sending either.
        EXPECT_EQ(cfg.fields().Host == Mail().relayHost, c.relayShown);
        if (!c.relayShown) {
            EXPECT_NE(cfg.transport().host, Mail().relayHost);
        }
    }
}

// SMTPConfig.ini as the Windows program writes it, in Windows-1252: accented values read as
// written, and saved back in the same bytes; a file an earlier version wrote in UTF-8 reads too.
TEST(SMTPAccount, WindowsSettingsWithAccentsReadAndSaveUnchanged) {
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"Windows-1252",
         "[Geral]\r\nSMTPType=6\r\nUserName=Jo\xe3o\r\nEmpresa=Servi\xe7os & Cia\r\n"
         "email=jo@servi\xe7o.exemplo\r\n\r\n[SMTP]\r\nHost=servi\xe7o.exemplo\r\n"
         "Username=jo\r\nPorta=587\r\n"},
        {"UTF-8 of an earlier version",
         "[Geral]\nSMTPType=6\nUserName=Jo\xc3\xa3o\nEmpresa=Servi\xc3\xa7os & Cia\n"
         "email=jo@servi\xc3\xa7o.exemplo\n\n[SMTP]\nHost=servi\xc3\xa7o.exemplo\nUsername=jo\n"
         "Porta=587\n"},
    };
    // The same values are written once in the Windows encoding and once in UTF-8, and both must
    // read back as identical text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.filePath("SMTPConfig.ini");
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        TSMTPConfig cfg;
        cfg.Inicializar(dir.path());
        // Nome is read from the UserName key under [Geral]; the login name is Username under
        // [SMTP].
        EXPECT_EQ(cfg.fields().Nome, QString::fromUtf8("João"));
        EXPECT_EQ(cfg.fields().Empresa, QString::fromUtf8("Serviços & Cia"));
        EXPECT_EQ(cfg.fields().Host, QString::fromUtf8("serviço.exemplo"));
        EXPECT_EQ(cfg.transport().host, QString::fromUtf8("serviço.exemplo"));
        // Saving rewrites the file in the Windows encoding with CRLF line ends, even when it was
        // read from UTF-8.
        cfg.Aceitar();
        // Saved in the Windows program's encoding, the accents as single bytes.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        EXPECT_TRUE(saved.contains("Host=servi\xe7o.exemplo\r\n")) << saved.toStdString();
        EXPECT_TRUE(saved.contains("UserName=Jo\xe3o\r\n")) << saved.toStdString();
        // This confirms that no accent was saved in its UTF-8 form.
        EXPECT_FALSE(saved.contains("\xc3")) << saved.toStdString();
        TSMTPConfig again;
        again.Inicializar(dir.path());
        // Reading the saved file again gives back the same text.
        EXPECT_EQ(again.fields().Host, QString::fromUtf8("serviço.exemplo"));
        EXPECT_EQ(again.fields().Empresa, QString::fromUtf8("Serviços & Cia"));
    }
}
