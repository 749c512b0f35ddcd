// Reading a mailbox over IMAP without changing it: libcurl connects, secures (implicit TLS or
// STARTTLS) and logs in; the session then only examines mailboxes, searches and fetches with
// BODY.PEEK, so no flag is ever set and nothing is moved or deleted.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// One incoming account as the settings describe it.
struct TImapAccount {
    enum Security { ImplicitTls, StartTls };
    QString host;
    int port = 993;
    Security security = ImplicitTls;
    QString user;
    QString password;
    int connectTimeoutMs = 10000;
    int readTimeoutMs = 20000;
    QString extraCaFile;  // a server with its own certificate; verification stays on
};

namespace quillo {

// What EXAMINE told of a mailbox.
struct TImapMailbox {
    QString name;
    quint32 uidValidity = 0;
    quint32 uidNext = 0;
    int exists = 0;
};

// One message's headers as the server keeps them, with its size.
struct TImapHeaders {
    quint32 uid = 0;
    qint64 size = 0;
    QByteArray headers;
};

class TImapSession {
  public:
    // Why the last operation failed. Login means the server refused the user or password.
    enum class Failure { None, Connect, Login, Protocol, Timeout, Cancelled };

    TImapSession();
    ~TImapSession();
    TImapSession(const TImapSession&) = delete;
    TImapSession& operator=(const TImapSession&) = delete;

    // Connects and logs in; false with the reason in error(). aCancel, set from another
    // thread, ends any wait within a fraction of a second.
    bool open(const TImapAccount& aAccount, const std::atomic<bool>* aCancel = nullptr);
    // Read-only selection of a mailbox (EXAMINE).
    std::optional<TImapMailbox> examine(const QString& aMailbox);
    // The mailbox the server names as the spam folder (SPECIAL-USE \Junk), if any.
    std::optional<QString> junkMailbox();
    // UIDs from aFirst on (UID SEARCH UID n:*), ascending; the server's answer for "n:*"
    // always names the last message, which is left out when below aFirst.
    std::optional<QList<quint32>> uidsFrom(quint32 aFirst);
    // UIDs of the messages that arrived on or after aSince (UID SEARCH SINCE).
    std::optional<QList<quint32>> uidsSince(const QDate& aSince);
    // Headers and sizes of the given messages, fetched with BODY.PEEK[HEADER].
    std::optional<QList<TImapHeaders>> headers(const QList<quint32>& aUids);
    // The message as sent, its first aMaxBytes at most (BODY.PEEK[]<0.max>).
    std::optional<QByteArray> message(quint32 aUid, qint64 aMaxBytes);
    void close();

    Failure failure() const { return FFailure; }
    const QString& error() const { return FError; }

  private:
    struct Reply;
    // Sends aCommand and reads its replies. None, with failure() and error() set, when the
    // connection failed (the session then ends) or, with aNeedOk, the server did not answer OK.
    std::optional<Reply> exec(const QByteArray& aCommand, bool aNeedOk = true);

    struct Impl;
    std::unique_ptr<Impl> F;
    Failure FFailure = Failure::None;
    QString FError;
};

// The mailbox name as an IMAP quoted string (modified UTF-7 for names beyond ASCII).
QByteArray ImapQuoted(const QString& aMailbox);

}  // namespace quillo
