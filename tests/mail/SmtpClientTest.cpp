// The SMTP client against real servers on 127.0.0.1.
#include "MailServers.h"
#include "SmtpClient.h"
#include "TestSupport.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace {

TMailMessage reminder(const QString& aAttachment) {
    TMailMessage m;
    m.from = "Jo <jo@teste.local>";
    m.to = "ana@teste.local";
    m.cc = "copia@teste.local";
    m.bcc = "oculto@teste.local";
    m.subject = QString::fromUtf8("Devolução do livroFeed From: Casa");
    m.body = {QString::fromUtf8("Olá Ana,"), QString::fromUtf8("por favor devolva o livro. Obrigado pela atenção."),
              "", "-- Quillo"};
    m.priority = 0;
    m.confirm = true;
    if (!aAttachment.isEmpty()) m.attachments << aAttachment;
    return m;
}

TSmtpTransport transportFor(const TestSmtpServer& server, TSmtpTransport::Security security, bool login) {
    TSmtpTransport t;
    t.host = "127.0.0.1";
    t.port = server.port();
    t.security = security;
    t.login = login;
    t.user = TestSmtpServer::user();
    t.password = TestSmtpServer::password();
    t.extraCaFile = TestSmtpServer::certificate();
    t.connectTimeoutMs = 5000;
    t.readTimeoutMs = 5000;
    return t;
}

}  // namespace

TEST(SmtpClient, AReminderArrivesOverEachTransport) {
    QTemporaryDir dir;
    const QString attachment = dir.filePath("lista.txt");
    quillo::test::WriteBytes(attachment, "capa\r\nmanual\r\n");
    const struct {
        const char* mode;
        TSmtpTransport::Security security;
        bool login;
    } cases[] = {
        {"plain", TSmtpTransport::Plain, false},
        {"starttls", TSmtpTransport::StartTls, true},
        {"smtps", TSmtpTransport::ImplicitTls, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TestSmtpServer server(c.mode);
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        QString error;
        ASSERT_TRUE(SmtpSend(transportFor(server, c.security, c.login), reminder(attachment), &error))
            << error.toStdString();
        ASSERT_EQ(server.count(), 1);
        EXPECT_EQ(server.envelope(0),
                  (QStringList{"jo@teste.local", "ana@teste.local", "copia@teste.local", "oculto@teste.local"}));
        const QByteArray mail = server.message(0);
        EXPECT_TRUE(mail.contains("Subject: =?ISO-8859-1?B?" +
                                  QString::fromUtf8("Devolução do livroFeed From: Casa").toLatin1().toBase64() + "?="));
        EXPECT_TRUE(mail.contains("X-Priority: 1\r\n"));
        EXPECT_TRUE(mail.contains("Disposition-Notification-To: jo@teste.local\r\n"));
        EXPECT_TRUE(mail.contains("Return-Receipt-To: jo@teste.local\r\n"));
        EXPECT_TRUE(mail.contains("Cc: copia@teste.local\r\n"));
        EXPECT_FALSE(mail.contains("oculto"));  // blind copies leave no trace in the mail
        EXPECT_TRUE(mail.contains("Content-Type: text/plain; charset=ISO-8859-1"));
        EXPECT_TRUE(mail.contains("Ol=E1 Ana,"));  // ISO-8859-1, quoted-printable
        EXPECT_TRUE(mail.contains("aten=E7=E3o"));
        EXPECT_TRUE(mail.contains("filename=\"lista.txt\""));
        EXPECT_TRUE(mail.contains(QByteArray("capa\r\nmanual\r\n").toBase64()));
    }
}

TEST(SmtpClient, FailuresAreFalseWithAReasonAndSendNothing) {
    TestSmtpServer tls("starttls");
    TestSmtpServer plain("plain");
    ASSERT_TRUE(tls.ok() && plain.ok());

    // A port where nothing listens.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int deadPort = closed.serverPort();
    closed.close();

    const struct {
        const char* name;
        TSmtpTransport transport;
        const char* code;
    } cases[] = {
        {"wrong password",
         [&] {
             auto t = transportFor(tls, TSmtpTransport::StartTls, true);
             t.password = "errada";
             return t;
         }(),
         "(67)"},
        {"not listening",
         [&] {
             auto t = transportFor(plain, TSmtpTransport::Plain, false);
             t.port = deadPort;
             return t;
         }(),
         "(7)"},
        {"TLS against a plain server", transportFor(plain, TSmtpTransport::ImplicitTls, false), "(35)"},
        {"unknown certificate",
         [&] {
             auto t = transportFor(tls, TSmtpTransport::StartTls, true);
             t.extraCaFile.clear();
             return t;
         }(),
         "(60)"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(SmtpSend(c.transport, reminder({}), &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.code))) << c.name << ": " << error.toStdString();
    }
    EXPECT_EQ(tls.count(), 0);
    EXPECT_EQ(plain.count(), 0);
}

TEST(SmtpClient, AServerThatNeverAnswersTimesOut) {
    QTcpServer silent;  // accepts and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TSmtpTransport t;
    t.host = "127.0.0.1";
    t.port = silent.serverPort();
    t.connectTimeoutMs = 1000;
    t.readTimeoutMs = 1000;
    QString error;
    bool sent = true;
    std::thread worker([&] { sent = SmtpSend(t, reminder({}), &error); });
    // The accepting side runs here, as a silent server's would.
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 3000));
    worker.join();
    EXPECT_FALSE(sent);
    EXPECT_TRUE(error.contains("(28)")) << error.toStdString();
}

TEST(SmtpClient, AddressLists) {
    EXPECT_EQ(MailAddresses("Ana <ana@x.com>, bia@y.com,, "), (QStringList{"ana@x.com", "bia@y.com"}));
    QString error;
    EXPECT_FALSE(SmtpSend(TSmtpTransport{}, TMailMessage{}, &error));
    EXPECT_EQ(error, QString::fromUtf8("Nenhum destinatário"));
}
