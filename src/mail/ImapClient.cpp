/*
 * Speaks IMAP directly over a connection that libcurl opens in connect-only mode. After open takes
 * the socket, every request goes through Impl::command, which tags it, sends it with
 * curl_easy_send, and reads lines and literals into a shared buffer until the tagged completion.
 * exec wraps command and records FFailure and FError, and it ends the session when the transport
 * breaks. examine, junkMailbox, uidsFrom, uidsSince, headers and message build commands and pick
 * their results out of the untagged responses.
 */
#include "ImapClient.h"

#include "MailHeaders.h"
#include "SmtpClient.h"

#include <QDeadlineTimer>
#include <QLocale>
#include <QRegularExpression>

#include <curl/curl.h>
#include <poll.h>

namespace quillo {

namespace {
// A response larger than this is no answer to what the reader asks: the session ends.
constexpr qint64 kMaxResponse = 64 * 1024 * 1024;

// One untagged response: its text with each literal replaced by "{}", and the literals.
struct Untagged {
    QByteArray text;
    QList<QByteArray> literals;
};

// Collects numbers from every "* SEARCH" response, skipping the 8 characters of that prefix and
// dropping words that are not positive numbers, then sorts and removes duplicates. For example, "*
// SEARCH 9 4 9 x" gives 4, 9.
QList<quint32> SearchUids(const QList<Untagged>& aLines) {
    QList<quint32> uids;
    for (const Untagged& u : aLines) {
        if (!u.text.startsWith("* SEARCH")) continue;
        for (const QByteArray& word : u.text.mid(8).simplified().split(' ')) {
            bool ok = false;
            const quint32 uid = word.toUInt(&ok);
            if (ok && uid > 0) uids << uid;
        }
    }
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return uids;
}

// Reads the run of digits right after the first aKey in aText. For example, "[UIDNEXT 4392]" with
// key "[UIDNEXT " gives 4392. A missing key, or no digits after it, gives nullopt.
std::optional<quint64> NumberAfter(const QByteArray& aText, const QByteArray& aKey) {
    const qsizetype at = aText.indexOf(aKey);
    if (at < 0) return std::nullopt;
    qsizetype end = at + aKey.size();
    while (end < aText.size() && std::isdigit(static_cast<unsigned char>(aText.at(end)))) ++end;
    bool ok = false;
    const quint64 n = aText.mid(at + aKey.size(), end - at - aKey.size()).toULongLong(&ok);
    return ok ? std::optional<quint64>(n) : std::nullopt;
}
}  // namespace

struct TImapSession::Reply {
    QByteArray status;  // OK, NO or BAD
    QByteArray line;    // the tagged line's rest, for messages
    QList<Untagged> untagged;
};

QByteArray ImapQuoted(const QString& aMailbox) {
    QByteArray out = "\"";
    for (const char c : aMailbox.toUtf8()) {
        if (c == '\r' || c == '\n') continue;
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

struct TImapSession::Impl {
    CURL* curl = nullptr;
    curl_socket_t socket = CURL_SOCKET_BAD;
    // Checked by wait before every poll; it may be null, and then nothing can cancel.
    const std::atomic<bool>* cancel = nullptr;
    int readTimeoutMs = 20000;
    QByteArray buffer;
    // Increases once per command, so each command gets its own tag: Q1, Q2, and so on.
    int tag = 0;

    ~Impl() {
        if (curl) curl_easy_cleanup(curl);
    }

    // Waits until the socket is ready; false on time-out or cancel (aWhy says which).
    bool wait(short aEvents, const QDeadlineTimer& aDeadline, Failure* aWhy) {
        while (true) {
            if (cancel && cancel->load()) {
                *aWhy = Failure::Cancelled;
                return false;
            }
            const qint64 left = aDeadline.remainingTime();
            if (left == 0) {
                *aWhy = Failure::Timeout;
                return false;
            }
            pollfd p{int(socket), aEvents, 0};
            // Polls in slices of at most 200 ms, so a cancel is seen within about that time. A
            // negative remaining time means no deadline, and the loop waits in 200 ms slices until
            // the socket is ready.
            const int slice = int(left < 0 || left > 200 ? 200 : left);
            if (::poll(&p, 1, slice) > 0) return true;
        }
    }

    bool send(const QByteArray& aData, Failure* aWhy) {
        // One deadline covers the whole message, however many partial sends it takes.
        const QDeadlineTimer deadline(readTimeoutMs);
        qsizetype done = 0;
        while (done < aData.size()) {
            size_t n = 0;
            const CURLcode rc =
                curl_easy_send(curl, aData.constData() + done, size_t(aData.size() - done), &n);
            if (rc == CURLE_AGAIN) {
                if (!wait(POLLOUT, deadline, aWhy)) return false;
                continue;
            }
            if (rc != CURLE_OK) {
                *aWhy = Failure::Connect;
                return false;
            }
            // curl may accept only part of the data, and the rest goes out in later rounds.
            done += qsizetype(n);
        }
        return true;
    }

    // More bytes into the buffer; false when the connection ended, timed out or was cancelled.
    bool more(Failure* aWhy) {
        // Each call gets a full read time-out of its own, so a long response that keeps arriving
        // is not cut off.
        const QDeadlineTimer deadline(readTimeoutMs);
        char chunk[16384];
        while (true) {
            size_t n = 0;
            const CURLcode rc = curl_easy_recv(curl, chunk, sizeof chunk, &n);
            if (rc == CURLE_OK) {
                if (n == 0) {
                    *aWhy = Failure::Connect;  // closed by the server
                    return false;
                }
                buffer.append(chunk, qsizetype(n));
                return true;
            }
            if (rc != CURLE_AGAIN) {
                *aWhy = Failure::Connect;
                return false;
            }
            if (!wait(POLLIN, deadline, aWhy)) return false;
        }
    }

    bool line(QByteArray* aLine, Failure* aWhy) {
        while (true) {
            const qsizetype end = buffer.indexOf("\r\n");
            if (end >= 0) {
                *aLine = buffer.left(end);
                buffer.remove(0, end + 2);
                return true;
            }
            // Without a CRLF the buffer could grow without bound, so past kMaxResponse the
            // response is refused.
            if (buffer.size() > kMaxResponse) {
                *aWhy = Failure::Protocol;
                return false;
            }
            if (!more(aWhy)) return false;
        }
    }

    bool literal(qint64 aSize, QByteArray* aData, Failure* aWhy) {
        if (aSize > kMaxResponse) {
            *aWhy = Failure::Protocol;
            return false;
        }
        // Reads until the buffer holds the whole literal; any bytes after it stay in the buffer
        // for the next line.
        while (buffer.size() < aSize)
            if (!more(aWhy)) return false;
        *aData = buffer.left(qsizetype(aSize));
        buffer.remove(0, qsizetype(aSize));
        return true;
    }

    // Sends one command and reads every response up to its tagged completion.
    std::optional<Reply> command(const QByteArray& aCommand, Failure* aWhy) {
        // For example, the fifth command goes out as "Q5 EXAMINE …", and its reply ends at the
        // line starting with "Q5 ".
        const QByteArray tagText = "Q" + QByteArray::number(++tag);
        if (!send(tagText + ' ' + aCommand + "\r\n", aWhy)) return std::nullopt;
        Reply reply;
        // Matches a line that ends in a literal announcement, either {n} or the non-synchronizing
        // {n+}.
        static const QRegularExpression literalEnd(QStringLiteral("\\{(\\d+)\\+?\\}$"));
        while (true) {
            QByteArray text;
            if (!line(&text, aWhy)) return std::nullopt;
            if (text.startsWith(tagText + ' ')) {
                const QByteArray rest = text.mid(tagText.size() + 1);
                const qsizetype space = rest.indexOf(' ');
                // For example, "Q5 ok [READ-ONLY] done" gives status OK and line "[READ-ONLY]
                // done", while a bare "Q5 OK" gives an empty line.
                reply.status = (space < 0 ? rest : rest.left(space)).toUpper();
                reply.line = space < 0 ? QByteArray() : rest.mid(space + 1);
                return reply;
            }
            Untagged u;
            qint64 total = 0;
            // One untagged response can carry several literals. Each {n} ending is replaced by {},
            // the next n bytes are read as a literal, and the line after them continues the same
            // response. For example, "* 1 FETCH (BODY[HEADER] {120}", then 120 bytes, then " UID
            // 7)" yield the text "* 1 FETCH (BODY[HEADER] {} UID 7)" and one literal.
            while (true) {
                const auto m = literalEnd.match(QLatin1String(text));
                if (!m.hasMatch()) {
                    u.text += text;
                    break;
                }
                const qint64 size = m.captured(1).toLongLong();
                // The cap applies to the sum of one response's literals, not just to each literal.
                total += size;
                if (total > kMaxResponse) {
                    *aWhy = Failure::Protocol;
                    return std::nullopt;
                }
                u.text += text.left(m.capturedStart()) + "{}";
                QByteArray data;
                if (!literal(size, &data, aWhy)) return std::nullopt;
                u.literals << data;
                if (!line(&text, aWhy)) return std::nullopt;
            }
            reply.untagged << u;
        }
    }
};

TImapSession::TImapSession() = default;
TImapSession::~TImapSession() {
    close();
}

bool TImapSession::open(const TImapAccount& aAccount, const std::atomic<bool>* aCancel) {
    // An already open session is logged out and dropped first.
    close();
    InitCurl();
    F = std::make_unique<Impl>();
    F->cancel = aCancel;
    F->readTimeoutMs = aAccount.readTimeoutMs;
    F->curl = curl_easy_init();
    CURL* c = F->curl;
    char errbuf[CURL_ERROR_SIZE] = {};
    const QByteArray scheme = aAccount.security == TImapAccount::ImplicitTls ? "imaps" : "imap";
    const QByteArray url = scheme + "://" + aAccount.host.trimmed().toUtf8() + ":" +
                           QByteArray::number(aAccount.port) + "/";
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // In connect-only mode, curl_easy_perform only sets up the connection. The commands then
    // travel over it through curl_easy_send and curl_easy_recv.
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(aAccount.connectTimeoutMs));
    // Whole seconds, rounded up and at least 1: 20000 ms gives 20, 1500 gives 2, and 0 gives 1.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     long(qMax(1, (aAccount.readTimeoutMs + 999) / 1000)));
    // An overall cap; for example, 10000 ms to connect and 20000 to read allow 50000.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                     long(aAccount.connectTimeoutMs + 2 * aAccount.readTimeoutMs));
    if (aAccount.security == TImapAccount::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray ca = aAccount.extraCaFile.toUtf8();
    if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    const QByteArray user = aAccount.user.toUtf8(), password = aAccount.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // A denied login and a time-out are told apart; any other curl error counts as a
        // connection failure.
        FFailure = rc == CURLE_LOGIN_DENIED         ? Failure::Login
                   : rc == CURLE_OPERATION_TIMEDOUT ? Failure::Timeout
                                                    : Failure::Connect;
        const QString detail = QString::fromUtf8(errbuf);
        FError = SmtpErrorText(
            int(rc), detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : detail);
        // The text comes from the SMTP helper, so its wording about sending is swapped for wording
        // about reading.
        FError.replace(QStringLiteral("Erro ao enviar"), QStringLiteral("Erro ao ler a caixa"));
        // Without F, later calls to exec report that there is no connection.
        F.reset();
        return false;
    }
    // wait polls this socket.
    curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &F->socket);
    FFailure = Failure::None;
    FError.clear();
    return true;
}

void TImapSession::close() {
    if (!F) return;
    Failure ignored = Failure::None;
    const int keep = F->readTimeoutMs;
    F->readTimeoutMs = qMin(keep, 2000);  // a polite goodbye, not a wait
    // The LOGOUT result is ignored; the connection is dropped either way.
    F->command("LOGOUT", &ignored);
    F.reset();
}

namespace {
QString ReplyError(const QByteArray& aCommand, const QByteArray& aStatus, const QByteArray& aLine) {
    // Only the first two words of the command are quoted, and the server's text is cut to 200
    // characters. For example, "UID FETCH 1,2,3 (…)" appears as "UID FETCH".
    return QStringLiteral("O servidor respondeu %1 a %2: %3")
        .arg(QString::fromLatin1(aStatus), QString::fromLatin1(aCommand).section(u' ', 0, 1),
             QString::fromUtf8(aLine).left(200));
}
}  // namespace

std::optional<TImapSession::Reply> TImapSession::exec(const QByteArray& aCommand, bool aNeedOk) {
    if (!F) {
        FFailure = Failure::Connect;
        FError = QStringLiteral("Sem conexão com o servidor");
        return std::nullopt;
    }
    Failure why = Failure::None;
    auto reply = F->command(aCommand, &why);
    if (!reply) {
        // The connection is no longer usable: the session ends.
        FFailure = why;
        FError = why == Failure::Timeout ? QStringLiteral("Tempo esgotado sem resposta do servidor")
                 : why == Failure::Cancelled ? QStringLiteral("Leitura cancelada")
                 : why == Failure::Protocol  ? QStringLiteral("Resposta do servidor grande demais")
                                             : QStringLiteral("A conexão com o servidor caiu");
        F.reset();
        return std::nullopt;
    }
    // A NO or BAD answer leaves the connection open; only transport failures end the session.
    if (aNeedOk && reply->status != "OK") {
        FFailure = Failure::Protocol;
        FError = ReplyError(aCommand, reply->status, reply->line);
        return std::nullopt;
    }
    return reply;
}

std::optional<TImapMailbox> TImapSession::examine(const QString& aMailbox) {
    const QByteArray cmd = "EXAMINE " + ImapQuoted(aMailbox);
    const auto reply = exec(cmd);
    if (!reply) return std::nullopt;
    TImapMailbox box;
    box.name = aMailbox;
    for (const Untagged& u : reply->untagged) {
        // For example, "* OK [UIDNEXT 4392] …" sets uidNext to 4392.
        if (const auto v = NumberAfter(u.text, "[UIDVALIDITY ")) box.uidValidity = quint32(*v);
        if (const auto v = NumberAfter(u.text, "[UIDNEXT ")) box.uidNext = quint32(*v);
        // "* 172 EXISTS" gives 172 once the leading "* " is skipped.
        if (u.text.endsWith(" EXISTS")) box.exists = u.text.mid(2).split(' ').value(0).toInt();
    }
    return box;
}

std::optional<QString> TImapSession::junkMailbox() {
    // With false, a server that refuses the extended LIST sets no session error.
    const auto reply = exec("LIST (SPECIAL-USE) \"\" \"*\"", false);
    // No SPECIAL-USE: no spam folder named.
    if (!reply || reply->status != "OK") return std::nullopt;
    for (const Untagged& u : reply->untagged) {
        if (!u.text.startsWith("* LIST (")) continue;
        const qsizetype close = u.text.indexOf(')');
        // Only entries whose attribute list contains \Junk, in any letter case, count, and the
        // first one found is returned.
        if (close < 0 || !u.text.left(close).toLower().contains("\\junk")) continue;
        QByteArray rest = u.text.mid(close + 1).trimmed();
        // The hierarchy delimiter: a quoted character or NIL.
        if (rest.startsWith('"')) {
            // Skips the delimiter: a plain quoted character closes at index 2, and an escaped
            // backslash closes at index 3. For example, the rest "/" "Spam" becomes "Spam" in
            // quotes.
            const qsizetype end = rest.indexOf('"', rest.size() > 2 && rest.at(1) == '\\' ? 3 : 2);
            rest = rest.mid(end + 1).trimmed();
        } else {
            rest = rest.mid(rest.indexOf(' ') + 1).trimmed();
        }
        // A name sent as a literal shows up as {} and is the response's last literal.
        if (rest == "{}" && !u.literals.isEmpty()) return QString::fromUtf8(u.literals.last());
        if (rest.startsWith('"') && rest.endsWith('"') && rest.size() >= 2) {
            QByteArray name;
            for (qsizetype i = 1; i + 1 < rest.size(); ++i) {
                // A backslash takes the next character as it is, except when it stands just before
                // the closing quote.
                if (rest.at(i) == '\\' && i + 2 < rest.size()) ++i;
                name += rest.at(i);
            }
            return QString::fromUtf8(name);
        }
        // Otherwise the name is an unquoted atom and is taken as it stands.
        if (!rest.isEmpty()) return QString::fromUtf8(rest);
    }
    return std::nullopt;
}

std::optional<QList<quint32>> TImapSession::uidsFrom(quint32 aFirst) {
    // UIDs start at 1, so a first UID of 0 is raised to 1.
    const QByteArray cmd = "UID SEARCH UID " + QByteArray::number(qMax<quint32>(aFirst, 1)) + ":*";
    const auto reply = exec(cmd);
    if (!reply) return std::nullopt;
    QList<quint32> uids = SearchUids(reply->untagged);
    // A range n:* still matches the highest UID when n is above it, so UIDs below aFirst are
    // removed.
    uids.removeIf([&](quint32 u) { return u < aFirst; });
    return uids;
}

std::optional<QList<quint32>> TImapSession::uidsSince(const QDate& aSince) {
    // IMAP dates name the month in English whatever the user's language.
    const QByteArray cmd = "UID SEARCH SINCE " +
                           QLocale::c().toString(aSince, QStringLiteral("d-MMM-yyyy")).toLatin1();
    const auto reply = exec(cmd);
    if (!reply) return std::nullopt;
    return SearchUids(reply->untagged);
}

std::optional<QList<TImapHeaders>> TImapSession::headers(const QList<quint32>& aUids) {
    QList<TImapHeaders> out;
    // A few hundred at a time keeps each answer small.
    for (qsizetype from = 0; from < aUids.size(); from += 200) {
        QList<QByteArray> set;
        for (qsizetype i = from; i < qMin(aUids.size(), from + 200); ++i)
            set << QByteArray::number(aUids.at(i));
        // BODY.PEEK leaves the \Seen flag alone, and the first literal of each FETCH response is
        // taken as the header block. For example, 450 UIDs take three commands of 200, 200 and 50.
        const QByteArray cmd =
            "UID FETCH " + set.join(',') + " (UID RFC822.SIZE BODY.PEEK[HEADER])";
        const auto reply = exec(cmd);
        if (!reply) return std::nullopt;
        for (const Untagged& u : reply->untagged) {
            if (!u.text.contains(" FETCH (") || u.literals.isEmpty()) continue;
            const auto uid = NumberAfter(u.text, "UID ");
            if (!uid) continue;
            TImapHeaders h;
            h.uid = quint32(*uid);
            // A missing size counts as 0.
            h.size = qint64(NumberAfter(u.text, "RFC822.SIZE ").value_or(0));
            h.headers = u.literals.first();
            out << h;
        }
    }
    // Responses can come in any order, so the result is sorted by UID.
    std::sort(out.begin(), out.end(),
              [](const TImapHeaders& a, const TImapHeaders& b) { return a.uid < b.uid; });
    return out;
}

std::optional<QByteArray> TImapSession::message(quint32 aUid, qint64 aMaxBytes) {
    // Fetches only the first aMaxBytes bytes of the message, without marking it as seen.
    const QByteArray cmd = "UID FETCH " + QByteArray::number(aUid) + " (UID BODY.PEEK[]<0." +
                           QByteArray::number(aMaxBytes) + ">)";
    const auto reply = exec(cmd);
    if (!reply) return std::nullopt;
    // Only the FETCH for aUid counts; any other untagged FETCH response in the same reply is
    // skipped.
    for (const Untagged& u : reply->untagged)
        if (u.text.contains(" FETCH (") && !u.literals.isEmpty() &&
            NumberAfter(u.text, "UID ") == aUid)
            return u.literals.first();
    return QByteArray();  // gone since (expunged by another client)
}

}  // namespace quillo
