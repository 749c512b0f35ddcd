// Sending one mail over SMTP with libcurl: plain, STARTTLS or implicit TLS, AUTH LOGIN, a UTF-8
// body and attachments, and a transfer another thread can cancel.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>

// One SMTP connection as the settings describe it.
struct TSmtpTransport {
    enum Security { Plain, StartTls, ImplicitTls };
    QString host;
    int port = 587;
    Security security = Plain;
    bool login = false;  // AUTH LOGIN with user and password
    QString user;
    QString password;
    int connectTimeoutMs = 10000;
    int readTimeoutMs = 10000;
    QString extraCaFile;  // a server with its own certificate; verification stays on
};

// One mail. Address lists are comma-separated, each member "address" or "Name <address>";
// the body is plain text sent as UTF-8.
struct TMailMessage {
    QString from;
    QString to, cc, bcc;
    QString subject;
    QStringList body;
    int priority = 1;      // 0 high, 1 normal, 2 low
    bool confirm = false;  // ask for a read receipt to the sender
    QStringList attachments;
    QDateTime date;  // the Date header; invalid: the moment of sending
    // Message-ID, In-Reply-To and References as "left@domain", without angle brackets; an
    // empty Message-ID gets a random one in the sender's domain.
    QString messageId;
    QString inReplyTo;
    QStringList references;
};

namespace quillo {

// Sends the mail through libcurl and waits for the outcome (blocking: run it off the
// window thread). False with a readable reason in aError on any failure; the connection is
// always closed. Setting *aCancel to true from another thread aborts the transfer within
// about a second. A recipient the server refuses does not stop the mail to the others: it
// goes to those accepted, and aRefused lists each refused one as "address: server's answer"
// (the mail fails only when every recipient is refused).
bool SmtpSend(const TSmtpTransport& aTransport, const TMailMessage& aMail, QString* aError,
              const std::atomic<bool>* aCancel = nullptr, QStringList* aRefused = nullptr);

// libcurl's global set-up, once per process, before any transfer on any thread.
void InitCurl();

// The addresses of a comma-separated list, each without a display name.
QStringList MailAddresses(const QString& aList);

}  // namespace quillo
