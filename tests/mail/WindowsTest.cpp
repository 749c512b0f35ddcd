// The SMTP and connection windows, driven through their controls.
#include "ConnectionWindow.h"
#include "Connectivity.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "SmtpSettings.h"
#include "SmtpSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using quillo::Mail;

// Checks the window's starting state, that picking a preset refills host and port, that
// RetornarPadrao restores the relay defaults, and that Aceitar and then TestarEnvio store the
// settings and deliver one message to a local server.
TEST(SMTPWindow, PresetsDefaultsAndATestSending) {
    quillo::ScopedInternetReachable reachable(true);
    QTemporaryDir dir;
    TSMTPConfig cfg;
    cfg.Inicializar(dir.path());
    TfrmSMTPConfig w(cfg);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Configuração SMTP do projeto"));
    // The server fields start locked, and EnableServerGroup unlocks them before any preset is
    // picked below.
    EXPECT_FALSE(w.grpServer->isEnabled());
    EXPECT_EQ(w.cxtxtdtHost->text(), Mail().relayHost);
    EXPECT_EQ(w.cxtxtdtsenha->echoMode(), QLineEdit::Password);

    w.EnableServerGroup();
    EXPECT_TRUE(w.grpServer->isEnabled());
    w.cbbSMTPType->setCurrentIndex(1);  // Pop
    EXPECT_EQ(w.cxtxtdtHost->text(), "");
    EXPECT_EQ(w.cxtxtdtporta->text(), "26");
    EXPECT_TRUE(w.lblConditions->isHidden());  // Pop has no conditions to show
    // RetornarPadrao returns to the relay host and port 587, not to the values of Pop, even though
    // Pop was the last choice.
    w.RetornarPadrao();
    EXPECT_EQ(w.cxtxtdtHost->text(), Mail().relayHost);
    EXPECT_EQ(w.cxtxtdtporta->text(), "587");

    // A local SMTP server in plain mode takes the test message, so the delivery can be counted and
    // read back without leaving the machine.
    TestSmtpServer server("plain");
    ASSERT_TRUE(server.ok());
    w.cbbSMTPType->setCurrentIndex(1);
    w.cxtxtdtHost->setText("127.0.0.1");
    w.cxtxtdtporta->setText(QString::number(server.port()));
    w.cxtxtdtusername->setText("conta@teste.local");
    w.cxtxtdtsenha->setText("x");
    w.edtEMail->setText("jo@teste.local");
    w.edtEmpresa->setText("Casa");
    // Aceitar writes SMTPConfig.ini in the folder given to Inicializar, and the port read back
    // from that file shows the typed value was stored.
    w.Aceitar();
    EXPECT_EQ(w.lblInfo->text(), "Gravado com sucesso.");
    EXPECT_EQ(QSettings(dir.filePath("SMTPConfig.ini"), QSettings::IniFormat)
                  .value("SMTP/Porta")
                  .toString(),
              QString::number(server.port()));
    // The spy is attached before TestarEnvio, so the result, which comes back through the settings
    // object's testFinished signal, is caught whenever it is emitted.
    QSignalSpy tested(&cfg, &TSMTPConfig::testFinished);
    w.TestarEnvio();
    ASSERT_TRUE(tested.wait(20000));
    EXPECT_TRUE(cfg.p_TestOK());
    EXPECT_EQ(w.lblInfo->text(), "Uma mensagem foi enviada para: jo@teste.local");
    ASSERT_EQ(server.count(), 1);
    // The subject carries the company name typed into edtEmpresa after "From:".
    EXPECT_TRUE(server.message(0).contains(
        "Subject: Teste de envio SMTP Config Tervia System BRFeed From: Casa"));
}

// The window built at start must not show, nor write back, what the wizard replaced later.
TEST(SMTPWindow, ShowsTheStoredSettingsEachTimeAndChangesNothingBeforeAceitar) {
    QTemporaryDir dir;
    TSMTPConfig cfg;
    cfg.Inicializar(dir.path());
    TfrmSMTPConfig w(cfg);  // built before the wizard, as at start-up
    // Showing the window loads it from the settings object, so these expectations hold only after
    // show().
    w.show();
    EXPECT_EQ(w.edtCC->text(), "");
    EXPECT_EQ(w.edtCCO->text(), "");
    EXPECT_EQ(w.cbbSMTPType->currentText(), "Tervia NoReply");
    w.hide();

    // The wizard's account.
    cfg.selectPreset(1);
    // The wizard edits the settings object directly and accepts it without the window, and preset
    // 1 is the one the window lists as Pop.
    cfg.fields().Host = "127.0.0.1";
    cfg.fields().Porta = "2525";
    cfg.fields().EMail = "ana@teste.local";
    cfg.Aceitar();
    // Showing again reloads from the settings, so the window built earlier now shows the wizard's
    // account.
    w.show();
    EXPECT_EQ(w.cbbSMTPType->currentText(), "Pop");
    EXPECT_EQ(w.cxtxtdtHost->text(), "127.0.0.1");
    EXPECT_EQ(w.cxtxtdtporta->text(), "2525");
    EXPECT_EQ(w.edtEMail->text(), "ana@teste.local");

    // Picking a provider changes the screen only.
    w.EnableServerGroup();
    // Index 3 is the GMail preset. It fills the host and the conditions link on screen only, while
    // the settings object keeps Pop and the ini still holds type 1.
    w.cbbSMTPType->setCurrentIndex(3);
    EXPECT_EQ(w.cxtxtdtHost->text(), Mail().gmailHost);
    EXPECT_EQ(w.lblConditions->text(), QString::fromUtf8("<a href=\"#\">Condições GMail</a>"));
    EXPECT_EQ(cfg.fields().Host, "127.0.0.1");
    EXPECT_EQ(cfg.p_SMTPType(), "Pop");
    const QString ini = dir.filePath("SMTPConfig.ini");
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("Geral/SMTPType").toInt(), 1);
    w.hide();
    // Hiding and showing drops the unaccepted GMail choice and reloads Pop from the settings.
    w.show();  // unaccepted edits are gone
    EXPECT_EQ(w.cbbSMTPType->currentText(), "Pop");
    EXPECT_EQ(w.cxtxtdtHost->text(), "127.0.0.1");

    w.cbbSMTPType->setCurrentIndex(3);
    // Only Aceitar carries the screen's preset into the settings: the type becomes GMail with
    // implicit TLS, and the ini holds type 3 with the GMail host.
    w.Aceitar();
    EXPECT_EQ(cfg.p_SMTPType(), "GMail");
    EXPECT_EQ(cfg.transport().security, TSmtpTransport::ImplicitTls);
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("Geral/SMTPType").toInt(), 3);
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("SMTP/Host").toString(), Mail().gmailHost);
}

// A failed test says why, in the user's words; a passing one says so.
TEST(SMTPWindow, ATestSaysWhyItFailed) {
    // The global mail settings are copied and put back at the end, because each case rewrites
    // extraCaFile.
    const MailSettings saved = Mail();
    TestSmtpServer tls("starttls");
    ASSERT_TRUE(tls.ok());
    // Listening and then closing yields a local port where a later connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int deadPort = closed.serverPort();
    closed.close();
    const struct {
        const char* name;
        int port;
        const char* password;
        bool knownCertificate;
        const char* status;
    } cases[] = {
        {"passes", tls.port(), "segredo", true, "Uma mensagem foi enviada para: jo@teste.local"},
        {"wrong password", tls.port(), "errada", true, "Erro! Falha na autenticação (67)"},
        {"closed port", deadPort, "segredo", true, "Erro! Conexão recusada (7)"},
        {"unknown certificate", tls.port(), "segredo", false, "Erro! Certificado inválido (60)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the test server's certificate added, the STARTTLS handshake can succeed. An empty
        // value leaves the certificate unknown, which gives the certificate error.
        Mail().extraCaFile = c.knownCertificate ? TestSmtpServer::certificate() : QString();
        TSMTPConfig cfg;
        TfrmSMTPConfig w(cfg);
        w.show();
        w.cbbSMTPType->setCurrentIndex(4);  // Yahoo: STARTTLS with a login
        w.cxtxtdtHost->setText("127.0.0.1");
        w.cxtxtdtporta->setText(QString::number(c.port));
        w.cxtxtdtusername->setText(TestSmtpServer::user());
        w.cxtxtdtsenha->setText(QString::fromUtf8(c.password));
        w.edtEMail->setText("jo@teste.local");
        QSignalSpy tested(&cfg, &TSMTPConfig::testFinished);
        // Clicking the button, rather than calling TestarEnvio, also checks that the button stays
        // disabled while the test runs and is enabled again once testFinished arrives.
        QTest::mouseClick(w.btnTestar, Qt::LeftButton);
        EXPECT_FALSE(w.btnTestar->isEnabled());
        ASSERT_TRUE(tested.wait(20000));
        EXPECT_TRUE(w.btnTestar->isEnabled());
        // Only the start of the status is compared, and the whole text is printed when it differs.
        EXPECT_TRUE(w.lblInfo->text().startsWith(QString::fromUtf8(c.status)))
            << w.lblInfo->text().toStdString();
    }
    // Only the passing case delivers a message. The wrong password, the refused connection and the
    // unknown certificate all end before delivery.
    EXPECT_EQ(tls.count(), 1);
    Mail() = saved;
}

// Closing the window (or the whole program) while a test waits on a stuck server.
TEST(SMTPWindow, ClosingDuringATestIsSafe) {
    QTcpServer held;  // accepts and holds the line
    ASSERT_TRUE(held.listen(QHostAddress::LocalHost));
    // The settings object lives on the heap so it can be destroyed while a test is still waiting
    // further down. The lambda records whether testFinished was emitted.
    auto cfg = std::make_unique<TSMTPConfig>();
    bool answered = false;
    QObject::connect(cfg.get(), &TSMTPConfig::testFinished, [&] { answered = true; });
    // The window is allocated by hand so it can be deleted while its test is still in progress.
    auto* w = new TfrmSMTPConfig(*cfg);
    w->show();
    w->cbbSMTPType->setCurrentIndex(1);
    w->cxtxtdtHost->setText("127.0.0.1");
    w->cxtxtdtporta->setText(QString::number(held.serverPort()));
    w->cxtxtdtusername->setText("conta@teste.local");
    w->cxtxtdtsenha->setText("x");
    w->edtEMail->setText("jo@teste.local");
    QTest::mouseClick(w->btnTestar, Qt::LeftButton);
    // The wait ends once the held server has a queued connection, which shows the test reached it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.hasPendingConnections(); }, 5000));
    EXPECT_EQ(w->lblInfo->text(), "Enviando mensagem de teste...");
    delete w;  // closed from the tray
    // The server drops the line: the answer reaches the settings, not the gone window.
    delete held.nextPendingConnection();
    // After the window is gone the signal must still reach the settings, and with the line dropped
    // the result is a failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
    EXPECT_FALSE(cfg->p_TestOK());

    // Now the program closes while a test waits.
    TfrmSMTPConfig again(*cfg);
    again.show();
    again.cbbSMTPType->setCurrentIndex(1);
    again.cxtxtdtHost->setText("127.0.0.1");
    again.cxtxtdtporta->setText(QString::number(held.serverPort()));
    again.cxtxtdtusername->setText("conta@teste.local");
    again.cxtxtdtsenha->setText("x");
    again.edtEMail->setText("jo@teste.local");
    QTest::mouseClick(again.btnTestar, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.hasPendingConnections(); }, 5000));
    // The flag is cleared so the check after destruction sees only signals emitted from now on.
    answered = false;
    QElapsedTimer clock;
    clock.start();
    // Destroying the settings while the second test waits on the held line must return within 5
    // seconds and emit no testFinished afterwards. The 200 ms wait gives a late signal time to
    // arrive.
    cfg.reset();
    EXPECT_LT(clock.elapsed(), 5000);
    QTest::qWait(200);
    EXPECT_FALSE(answered);
}

// The folder is built with false, and the watch then starts with the auto box unchecked and the
// manual button usable.
TEST(ConnectionWindow, ShowsTheProbeGoingFromReachableToUnreachable) {
    TestProbeFolder folder(false);
    ASSERT_TRUE(folder.ok());
    TConnectivityWatch watch;
    watch.inicializar(folder.path());
    TfrmiNetConnection w(watch);
    w.show();
    EXPECT_EQ(w.edtURL->text(), folder.url());
    EXPECT_FALSE(w.chkAuto->isChecked());
    EXPECT_TRUE(w.btnChecar->isEnabled());

    QSignalSpy done(&watch, &TConnectivityWatch::probeFinished);
    // Each click on btnChecar starts one probe, and the label and log follow the watch's
    // probeFinished signal.
    QTest::mouseClick(w.btnChecar, Qt::LeftButton);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(w.lblInternet->text(), QString::fromUtf8("Internet: acessível"));
    EXPECT_TRUE(w.mmoLog->toPlainText().contains(QString::fromUtf8("Conexão com internet OK.")));

    folder.stopServer();  // the server goes away mid-test
    QTest::mouseClick(w.btnChecar, Qt::LeftButton);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(w.lblInternet->text(), QString::fromUtf8("Internet: inacessível"));
    // The newest log entry comes first, so the loss message is checked on the first line.
    EXPECT_TRUE(w.mmoLog->toPlainText().split('\n').first().endsWith(
        QString::fromUtf8("Conexão com internet perdida.")));

    // Turning automatic checking on disables the manual button, and Aceitar writes the flag to
    // CheckCom/Auto in the folder's ini.
    w.chkAuto->setChecked(true);
    EXPECT_FALSE(w.btnChecar->isEnabled());
    QTest::mouseClick(w.btnAceitar, Qt::LeftButton);
    EXPECT_EQ(w.lblStatus->text(), "Gravado com sucesso.");
    EXPECT_TRUE(QSettings(folder.iniPath(), QSettings::IniFormat).value("CheckCom/Auto").toBool());
}
