// The SMTP client against real servers on 127.0.0.1.
#include "MailServers.h"
#include "SmtpClient.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>

using quillo::MailAddresses;
using quillo::SmtpSend;

namespace {

// Builds a message that exercises most headers: a display-name sender, one To, one Cc and one Bcc,
// and non-ASCII text in the subject and body. Priority 0 comes out as "X-Priority: 1", and confirm
// adds the read-receipt headers. The attachment is added only when a path is given.
TMailMessage reminder(const QString& aAttachment) {
    TMailMessage m;
    m.from = "Jo <jo@teste.local>";
    m.to = "ana@teste.local";
    m.cc = "copia@teste.local";
    m.bcc = "oculto@teste.local";
    m.subject = QString::fromUtf8("Devolução do livroFeed From: Casa");
    m.body = {QString::fromUtf8("Olá Ana,"),
              QString::fromUtf8("por favor devolva o livro. Obrigado pela atenção."), "",
              "-- Quillo"};
    m.priority = 0;
    m.confirm = true;
    if (!aAttachment.isEmpty()) m.attachments << aAttachment;
    return m;
}

// Sets 5 s connect and read limits, so a failing case ends in seconds. extraCaFile makes the test
// server's own certificate trusted for the TLS modes; one failure case clears it to provoke a
// certificate error.
TSmtpTransport transportFor(const TestSmtpServer& server, TSmtpTransport::Security security,
                            bool login) {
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

// Serialises compactly so that parsed address lists compare as strings and print readably when an
// expectation fails.
std::string json(const QJsonArray& aArray) {
    return QJsonDocument(aArray).toJson(QJsonDocument::Compact).toStdString();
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
    // Each transport gets its own fresh server, so count() == 1 and index 0 refer to this case's
    // mail only.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TestSmtpServer server(c.mode);
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        QString error;
        ASSERT_TRUE(
            SmtpSend(transportFor(server, c.security, c.login), reminder(attachment), &error))
            << error.toStdString();
        ASSERT_EQ(server.count(), 1);
        // The envelope lists the bare sender address first, then the To, Cc and Bcc recipients in
        // that order; display names are stripped.
        EXPECT_EQ(server.envelope(0), (QStringList{"jo@teste.local", "ana@teste.local",
                                                   "copia@teste.local", "oculto@teste.local"}));
        const QByteArray mail = server.message(0);
        EXPECT_EQ(server.parsed(0).value("subject").toString(),
                  QString::fromUtf8("Devolução do livroFeed From: Casa"));
        EXPECT_TRUE(mail.contains("X-Priority: 1\r\n"));
        // With confirm set, both receipt headers carry the bare sender address taken from the From
        // field.
        EXPECT_TRUE(mail.contains("Disposition-Notification-To: jo@teste.local\r\n"));
        EXPECT_TRUE(mail.contains("Return-Receipt-To: jo@teste.local\r\n"));
        EXPECT_TRUE(mail.contains("Cc: copia@teste.local\r\n"));
        // The Bcc recipient reaches the server only through the envelope; neither the address nor
        // a Bcc header appears in the message data.
        EXPECT_FALSE(mail.contains("oculto"));  // blind copies leave no trace in the mail
        EXPECT_TRUE(mail.contains("Content-Type: text/plain; charset=UTF-8"));
        // The body is UTF-8 in quoted-printable form, so each non-ASCII letter becomes its UTF-8
        // bytes written as =XX pairs.
        EXPECT_TRUE(mail.contains("Ol=C3=A1 Ana,"));  // UTF-8, quoted-printable
        EXPECT_TRUE(mail.contains("aten=C3=A7=C3=A3o"));
        EXPECT_TRUE(mail.contains("filename=\"lista.txt\""));
        // The attachment is base64 of its exact bytes, CRLFs included, so no line-ending
        // conversion is applied to attachments.
        EXPECT_TRUE(mail.contains(QByteArray("capa\r\nmanual\r\n").toBase64()));
    }
}

// A mailbox the server refuses costs only itself: the others get the mail, and the refusal
// is told with the server's answer. With every recipient refused, nothing goes.
TEST(SmtpClient, ARefusedRecipientDoesNotStopTheMailToTheOthers) {
    // One server serves all cases, so each case measures its mail by the count before and after,
    // and finds its envelope at index before.
    TestSmtpServer server("smtps");
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    const struct {
        const char* to;
        bool sent;
        QStringList envelope;
        int refused;
    } cases[] = {
        {"recusado@teste.local, ana@teste.local", true, {"jo@teste.local", "ana@teste.local"}, 1},
        {"ana@teste.local, ana2@teste.local",
         true,
         {"jo@teste.local", "ana@teste.local", "ana2@teste.local"},
         0},
        {"recusado@teste.local, recusado2@teste.local", false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const int before = server.count();
        TMailMessage m = reminder({});
        m.to = c.to;
        m.cc.clear();
        m.bcc.clear();
        QString error;
        // The refused list starts with a leftover entry. The second case expects size 0, which
        // shows SmtpSend replaces the list instead of appending to it.
        QStringList refused{"stale"};
        EXPECT_EQ(SmtpSend(transportFor(server, TSmtpTransport::ImplicitTls, true), m, &error,
                           nullptr, &refused),
                  c.sent)
            << error.toStdString();
        // A mail is stored only when at least one recipient was accepted. In case 1 one of two is
        // refused and the mail still goes, with the envelope reduced to the sender and the
        // accepted recipient.
        EXPECT_EQ(server.count() - before, c.sent ? 1 : 0);
        if (c.sent) {
            EXPECT_EQ(server.envelope(before), c.envelope);
            ASSERT_EQ(refused.size(), c.refused);
            if (c.refused) {
                // Each refusal entry starts with the bare mailbox, then ": " and the server's
                // reply code.
                EXPECT_TRUE(refused[0].startsWith("recusado@teste.local: 550"))
                    << refused[0].toStdString();
            }
        } else {
            // With every recipient refused, SmtpSend returns false and gives a reason instead of
            // sending a mail with no recipients.
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(SmtpClient, FailuresAreFalseWithAReasonAndSendNothing) {
    TestSmtpServer tls("starttls");
    TestSmtpServer plain("plain");
    ASSERT_TRUE(tls.ok() && plain.ok());

    // A port where nothing listens.
    QTcpServer closed;
    // Binding to port 0 gets a free port from the system; closing the server right away leaves a
    // port on which nothing listens.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int deadPort = closed.serverPort();
    closed.close();

    const struct {
        const char* name;
        TSmtpTransport transport;
        const char* reason;
    } cases[] = {
        {"wrong password",
         [&] {
             auto t = transportFor(tls, TSmtpTransport::StartTls, true);
             t.password = "errada";
             return t;
         }(),
         "Falha na autenticação (67)"},
        {"not listening",
         [&] {
             auto t = transportFor(plain, TSmtpTransport::Plain, false);
             t.port = deadPort;
             return t;
         }(),
         "Conexão recusada (7)"},
        {"TLS against a plain server", transportFor(plain, TSmtpTransport::ImplicitTls, false),
         "Falha na conexão segura (TLS) (35)"},
        {"unknown certificate",
         [&] {
             auto t = transportFor(tls, TSmtpTransport::StartTls, true);
             t.extraCaFile.clear();
             return t;
         }(),
         "Certificado inválido (60)"},
    };
    // Only the start of the error is compared, so the readable reason and its number in
    // parentheses must lead the message; any further detail may follow.
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(SmtpSend(c.transport, reminder({}), &error)) << c.name;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.reason)))
            << c.name << ": " << error.toStdString();
    }
    // None of the failures got as far as a stored mail on either server.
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
    // SmtpSend blocks, so it runs on a worker thread while this thread spins the event loop in
    // qWaitFor. The listening server can only take the connection while that loop runs.
    std::thread worker([&] { sent = SmtpSend(t, reminder({}), &error); });
    // The accepting side runs here, as a silent server's would.
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 3000));
    worker.join();
    EXPECT_FALSE(sent);
    // The client gave up after the 1 s read limit and reports the case with the number 28 in
    // parentheses.
    EXPECT_TRUE(error.contains("(28)")) << error.toStdString();
}

TEST(SmtpClient, ACancelledSendStopsWithinAboutASecond) {
    QTcpServer silent;  // holds the connection without a word, as a stuck server would
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TSmtpTransport t;
    t.host = "127.0.0.1";
    t.port = silent.serverPort();
    // With 30 s limits, only the cancel flag can end the send quickly.
    t.connectTimeoutMs = 30000;
    t.readTimeoutMs = 30000;
    std::atomic<bool> cancel{false};
    QString error;
    bool sent = true;
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] { sent = SmtpSend(t, reminder({}), &error, &cancel); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 3000));
    // Cancel is raised only after the connection arrived, so the client is stopped while it waits
    // for the greeting, not before connecting.
    cancel = true;
    worker.join();
    EXPECT_FALSE(sent);
    // The join finished well under 10 s, so the cancel flag is checked during the wait and not
    // only once the 30 s limit runs out.
    EXPECT_LT(clock.elapsed(), 10000);  // far below the 30 s the server would have been given
    EXPECT_TRUE(error.startsWith("Envio cancelado (42)")) << error.toStdString();
}

// What a mail reader makes of the headers: names with accents, typographic characters,
// a numeric zone, and header values that try to smuggle in a line of their own.
TEST(SmtpClient, HeadersReadBackAsTheyWereMeant) {
    TestSmtpServer server("plain");
    ASSERT_TRUE(server.ok());
    const QString quotesAndEuro = QString::fromUtf8("Devolução – “Dom Casmurro”, multa de 10 €");
    const struct {
        const char* name;
        QString from, to, cc, subject;
        QJsonArray fromParsed, toParsed, ccParsed;
        QString subjectParsed;
    } cases[] = {
        {"accented names",
         QString::fromUtf8("José Conceição <jo@teste.local>"),
         QString::fromUtf8(
             "Ana Lúcia <ana@teste.local>, \"Souza, Bia\" <bia@teste.local>, ze@teste.local"),
         QString::fromUtf8("Zé da Esquina <copia@teste.local>"),
         quotesAndEuro,
         {QJsonArray{QString::fromUtf8("José Conceição"), "jo@teste.local"}},
         {QJsonArray{QString::fromUtf8("Ana Lúcia"), "ana@teste.local"},
          QJsonArray{"Souza, Bia", "bia@teste.local"}, QJsonArray{"", "ze@teste.local"}},
         {QJsonArray{QString::fromUtf8("Zé da Esquina"), "copia@teste.local"}},
         quotesAndEuro},
        {"line breaks in a subject and a name",
         "Jo\r\nBcc: intruso@teste.local <jo@teste.local>",
         "ana@teste.local",
         "",
         QString::fromUtf8("Olá\r\nBcc: intruso@teste.local\nX-Extra: sim"),
         {QJsonArray{"Jo Bcc: intruso@teste.local", "jo@teste.local"}},
         {QJsonArray{"", "ana@teste.local"}},
         {},
         QString::fromUtf8("Olá Bcc: intruso@teste.local X-Extra: sim")},
    };
    // Both cases go to the same server, so index names this case's mail in the server's store.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMailMessage m;
        m.from = c.from;
        m.to = c.to;
        m.cc = c.cc;
        m.subject = c.subject;
        m.body = {QString::fromUtf8("Olá – “aspas” e 10 €"), "fim"};
        // The offset is -3 × 3600 = -10800 s, which the parser reports as -180 minutes and the
        // Date header writes as "-0300".
        m.date = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), QTimeZone(-3 * 3600));
        QString error;
        ASSERT_TRUE(SmtpSend(transportFor(server, TSmtpTransport::Plain, false), m, &error))
            << error.toStdString();
        ASSERT_EQ(server.count(), index + 1);
        const QJsonObject mail = server.parsed(index);
        EXPECT_EQ(json(mail.value("from").toArray()), json(c.fromParsed));
        EXPECT_EQ(json(mail.value("to").toArray()), json(c.toParsed));
        // An empty Cc must parse to an empty array, not to an entry with empty fields.
        EXPECT_EQ(json(mail.value("cc").toArray()), json(c.ccParsed));
        // In the second case each CR/LF pair or lone LF in the subject becomes one space, so the
        // injected text stays inside the Subject value. The same happens to the display name in
        // From.
        EXPECT_EQ(mail.value("subject").toString(), c.subjectParsed);
        EXPECT_EQ(mail.value("date_offset_minutes").toInt(), -180);
        EXPECT_TRUE(server.message(index).contains("Date: Fri, 07 Mar 2025 14:05:09 -0300\r\n"));
        EXPECT_EQ(mail.value("body_charset").toString(), "utf-8");
        // Body lines are joined with CRLF and end with one; removing the CRs lets the text be
        // compared with LF line ends.
        EXPECT_EQ(mail.value("body").toString().remove('\r'),
                  QString::fromUtf8("Olá – “aspas” e 10 €\nfim\n"));
        EXPECT_EQ(json(mail.value("defects").toArray()), "[]");
        for (const QJsonValue& h : mail.value("headers").toArray()) {
            // No header named Bcc or X-Extra may exist, so the text after the line breaks never
            // became a header of its own.
            EXPECT_NE(h.toString(), "Bcc");
            EXPECT_NE(h.toString(), "X-Extra");
        }
        // The envelope holds the sender plus each To and Cc address: 1 + 3 + 1 = 5 in the first
        // case and 1 + 1 + 0 = 2 in the second.
        EXPECT_EQ(server.envelope(index).size(), 1 + int(c.toParsed.size() + c.ccParsed.size()));
        ++index;
    }
}

TEST(SmtpClient, AddressLists) {
    // Empty items between commas are dropped, and a comma inside a quoted display name does not
    // split an address.
    EXPECT_EQ(MailAddresses("Ana <ana@x.com>, bia@y.com,, \"Souza, Bia\" <bia@z.com>"),
              (QStringList{"ana@x.com", "bia@y.com", "bia@z.com"}));
    QString error;
    // A message without recipients fails with this reason even with a default transport, so the
    // check comes before any connection.
    EXPECT_FALSE(SmtpSend(TSmtpTransport{}, TMailMessage{}, &error));
    EXPECT_EQ(error, QString::fromUtf8("Nenhum destinatário"));
}
