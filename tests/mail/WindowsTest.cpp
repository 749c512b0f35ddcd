// The SMTP and connection windows, driven through their controls.
#include "Connectivity.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "SMTPConfig.h"
#include "uformConex.h"
#include "ufrmSMTPConfig.h"

#include <QCheckBox>
#include <QComboBox>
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

TEST(SMTPWindow, PresetsDefaultsAndATestSending) {
    InternetReachable = true;
    QTemporaryDir dir;
    TSMTPConfig cfg;
    cfg.Inicializar(dir.path());
    TfrmSMTPConfig w(cfg);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Configuração SMTP do projeto"));
    EXPECT_FALSE(w.grpServer->isEnabled());
    EXPECT_EQ(w.cxtxtdtHost->text(), Mail().relayHost);
    EXPECT_EQ(w.cxtxtdtsenha->echoMode(), QLineEdit::Password);

    w.EnableServerGroup();
    EXPECT_TRUE(w.grpServer->isEnabled());
    w.cbbSMTPType->setCurrentIndex(1);  // Pop
    EXPECT_EQ(w.cxtxtdtHost->text(), "");
    EXPECT_EQ(w.cxtxtdtporta->text(), "26");
    EXPECT_TRUE(w.lblConditions->isHidden());  // Pop has no conditions to show
    w.RetornarPadrao();
    EXPECT_EQ(w.cxtxtdtHost->text(), Mail().relayHost);
    EXPECT_EQ(w.cxtxtdtporta->text(), "587");

    TestSmtpServer server("plain");
    ASSERT_TRUE(server.ok());
    w.cbbSMTPType->setCurrentIndex(1);
    w.cxtxtdtHost->setText("127.0.0.1");
    w.cxtxtdtporta->setText(QString::number(server.port()));
    w.cxtxtdtusername->setText("conta@teste.local");
    w.cxtxtdtsenha->setText("x");
    w.edtEMail->setText("jo@teste.local");
    w.edtEmpresa->setText("Casa");
    w.Aceitar();
    EXPECT_EQ(w.lblInfo->text(), "Gravado com sucesso.");
    EXPECT_EQ(QSettings(dir.filePath("SMTPConfig.ini"), QSettings::IniFormat).value("SMTP/Porta").toString(),
              QString::number(server.port()));
    w.TestarEnvio();
    EXPECT_TRUE(cfg.p_TestOK());
    EXPECT_EQ(w.lblInfo->text(), "Uma mensagem foi enviada para: jo@teste.local");
    ASSERT_EQ(server.count(), 1);
    EXPECT_TRUE(server.message(0).contains("Subject: Teste de envio SMTP Config Tervia System BRFeed From: Casa"));

    InternetReachable = false;
    w.TestarEnvio();
    EXPECT_FALSE(cfg.p_TestOK());
    EXPECT_EQ(w.lblInfo->text(), "Erro! ");
    InternetReachable = true;
}

TEST(ConnectionWindow, ShowsTheProbeGoingFromReachableToUnreachable) {
    QTemporaryDir dir;
    TestHttpServer http;
    ASSERT_TRUE(http.ok());
    const QString url = http.url();
    {
        QSettings ini(dir.filePath("CheckLan.ini"), QSettings::IniFormat);
        ini.setValue("CheckCom/URL", url);
        ini.setValue("CheckCom/Auto", false);
    }
    TConnectivityWatch watch;
    watch.inicializar(dir.path());
    TfrmiNetConnection w(watch);
    w.show();
    EXPECT_EQ(w.edtURL->text(), url);
    EXPECT_FALSE(w.chkAuto->isChecked());
    EXPECT_TRUE(w.btnChecar->isEnabled());

    QSignalSpy done(&watch, &TConnectivityWatch::probeFinished);
    QTest::mouseClick(w.btnChecar, Qt::LeftButton);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(w.lblInternet->text(), QString::fromUtf8("Internet: acessível"));
    EXPECT_TRUE(w.mmoLog->toPlainText().contains(QString::fromUtf8("Conexão com internet OK.")));

    http.stop();  // the server goes away mid-test
    QTest::mouseClick(w.btnChecar, Qt::LeftButton);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(w.lblInternet->text(), QString::fromUtf8("Internet: inacessível"));
    EXPECT_TRUE(w.mmoLog->toPlainText().split('\n').first().endsWith(QString::fromUtf8("Conexão com internet perdida.")));

    w.chkAuto->setChecked(true);
    EXPECT_FALSE(w.btnChecar->isEnabled());
    QTest::mouseClick(w.btnAceitar, Qt::LeftButton);
    EXPECT_EQ(w.lblStatus->text(), "Gravado com sucesso.");
    EXPECT_TRUE(QSettings(dir.filePath("CheckLan.ini"), QSettings::IniFormat).value("CheckCom/Auto").toBool());
}
