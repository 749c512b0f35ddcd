/*
 * Tests of the crash flag and the crash report window. TCrashFlag keeps an ini file in the given
 * folder that records whether the last run ended through cleanShutdown. TformCrash shows the log
 * and mails it, with the user's comment, through the TSMTPConfig account only when "Enviar
 * feedback" is checked. A failed send or a question is shown through Questions, which runs
 * headless here so tests can read what was shown. Mails go to a local TestSmtpServer and are
 * counted there.
 */
#include "CrashFlag.h"
#include "CrashReport.h"
#include "Exceptions.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "Questions.h"
#include "SmtpSettings.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using quillo::ExceptionHandler;
using quillo::LogFileName;
using quillo::Mail;

// Three runs on one folder: the first is a first run, the second follows a clean end, and the
// third follows a run that never called cleanShutdown.
TEST(CrashFlag, OnlyAnUncleanEndAsksForTheReport) {
    QTemporaryDir dir;
    {
        TCrashFlag flag(dir.path());
        EXPECT_FALSE(flag.startUp());  // first run
        EXPECT_TRUE(flag.firstRun());
        flag.cleanShutdown();
    }
    {
        TCrashFlag flag(dir.path());
        EXPECT_FALSE(flag.startUp());  // the last run ended cleanly
        EXPECT_FALSE(flag.firstRun());
        // killed here: no clean shutdown
    }
    TCrashFlag flag(dir.path());
    EXPECT_TRUE(flag.startUp());
    // The unclean end is kept in the file as Crash/Crashed = 1.
    EXPECT_EQ(QSettings(flag.fileName(), QSettings::IniFormat).value("Crash/Crashed").toInt(), 1);
    // A further startUp without cleanShutdown still finds the flag set, so the report is asked for
    // again.
    EXPECT_TRUE(TCrashFlag(dir.path()).startUp());  // still unclean until a clean end
}

TEST(CrashReport, MailsTheLogWithTheCommentOnlyWhenAsked) {
    QTemporaryDir dir;
    const QString logFile = dir.filePath("Log.log");
    // The log header is the first line of the file, so mmoInfo must begin with it.
    quillo::test::WriteBytes(
        logFile, "[LogTervia]\r\n[16/12/2026]\r\n10:00:00-Exception=Ocorreu uma exceção\r\n");
    quillo::test::WriteBytes(dir.filePath("Tervia Logo Bilboard.jpg"), "JPEG");
    TestSmtpServer server("plain");
    ASSERT_TRUE(server.ok());
    quillo::ScopedInternetReachable reachable(true);
    TSMTPConfig smtp;
    smtp.setProgramFolder(dir.path());
    smtp.selectPreset(1);
    smtp.fields().Host = "127.0.0.1";
    smtp.fields().Porta = QString::number(server.port());
    smtp.fields().Username = "conta@teste.local";
    smtp.fields().EMail = "jo@teste.local";
    // The settings must apply before a report can use the account.
    ASSERT_TRUE(smtp.ApplySettings());

    {
        TformCrash report(logFile, smtp);
        EXPECT_EQ(report.windowTitle(), "Crash!");
        EXPECT_TRUE(report.mmoInfo->toPlainText().startsWith("[LogTervia]"));
        report.OK();  // "Enviar feedback" unchecked: nothing is sent
        EXPECT_EQ(server.count(), 0);
    }
    TformCrash report(logFile, smtp);
    report.chkFeedback->setChecked(true);
    report.mmoComment->setPlainText("estava salvando um empréstimo");
    QSignalSpy closed(&report, &QDialog::finished);
    report.OK();  // the window waits for the server's answer, responsive meanwhile
    // While the send is pending the OK button stays disabled until the dialog finishes.
    EXPECT_FALSE(report.btnOK->isEnabled());
    ASSERT_TRUE(closed.wait(20000));
    ASSERT_EQ(server.count(), 1);
    const QByteArray mail = server.message(0);
    EXPECT_TRUE(mail.contains("Crash no projetoQuillo AlgoFeed From: "));
    EXPECT_TRUE(mail.contains("[LogTervia]"));
    EXPECT_TRUE(mail.contains("[Comentario]"));
    // The envelope's second entry is the account's username, not the EMail field.
    EXPECT_EQ(server.envelope(0).value(1), "conta@teste.local");

    smtp.fields().EMail = Mail().contactAddress;  // never configured, and the user says No
    TformCrash unconfigured(logFile, smtp);
    unconfigured.chkFeedback->setChecked(true);
    Questions::setHeadless(true);
    Questions::clearShownTexts();
    Questions::setNextAnswer(false);
    // A message box of its own would wait for a click that never comes: close it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    // The timer fires every second for the rest of the test and closes whatever modal widget is
    // active.
    closer.start(1000);
    unconfigured.OK();
    // The only question shown is whether to configure the missing information, and it is answered
    // No.
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{"Suas informações não foram configuradas.\nConfigurar agora?"});
    // The count is still one from the earlier send, so answering No sends nothing.
    EXPECT_EQ(server.count(), 1);
    Questions::setHeadless(false);
}

TEST(CrashReport, AReportThatDidNotGoSaysWhy) {
    QTemporaryDir dir;
    // Listening and then closing yields a local port that was just free, so the connection is
    // refused.
    QTcpServer closed;  // a port where nothing listens
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int port = closed.serverPort();
    closed.close();
    TSMTPConfig smtp;
    smtp.selectPreset(1);
    smtp.fields().Host = "127.0.0.1";
    smtp.fields().Porta = QString::number(port);
    smtp.fields().Username = "conta@teste.local";
    smtp.fields().EMail = "jo@teste.local";
    ASSERT_TRUE(smtp.ApplySettings());
    Questions::setHeadless(true);
    Questions::clearShownTexts();
    TformCrash report(dir.filePath("Log.log"), smtp);
    report.chkFeedback->setChecked(true);
    QSignalSpy done(&report, &QDialog::finished);
    report.OK();
    ASSERT_TRUE(done.wait(20000));
    // A failed send shows exactly one message, which starts with the connection error.
    ASSERT_EQ(Questions::shownTexts().size(), 1);
    EXPECT_TRUE(Questions::shownTexts().first().startsWith(
        QString::fromUtf8("O relatório não pôde ser enviado: Conexão recusada (7)")))
        << Questions::shownTexts().first().toStdString();
    Questions::setHeadless(false);
}

TEST(CrashReport, ShowsWhatWasLoggedJustBeforeItOpens) {
    quillo::test::LogCapture log;
    // The string is logged just before the window is built, so the window must read the log when
    // it opens.
    ExceptionHandler().set_iLogString("falha logo antes do relatório");
    TSMTPConfig smtp;
    TformCrash report(LogFileName, smtp);
    EXPECT_TRUE(report.mmoInfo->toPlainText().contains("falha logo antes do relatório"))
        << report.mmoInfo->toPlainText().toStdString();
}
