/*
 * Builds and sends one SMTP mail with libcurl's easy interface. SmtpSend checks the recipients,
 * host and attachments, then sets up the URL, TLS, login and timeouts. It writes the headers
 * itself, assembles the body and attachments as MIME parts, and performs the transfer in one
 * blocking call. addressOnly reduces an entry to the bare address for the envelope, and a debug
 * callback reads the SMTP dialogue so that refused recipients can be reported while curl goes on.
 * Each curl handle, list and MIME tree is owned by a unique_ptr with a matching deleter, so they
 * are freed on every return.
 */
#include "SmtpClient.h"

#include "MailHeaders.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

QByteArray addressOnly(const QString& aAddress) {
    static const QRegularExpression angle(QStringLiteral("<([^>]*)>"));
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]"));
    const auto m = angle.match(aAddress);
    QString address = m.hasMatch() ? m.captured(1) : aAddress;
    return address.remove(breaks).trimmed().toUtf8();
}

// Asked by curl about once a second during the transfer: a non-zero answer aborts it.
int cancelCheck(void* aCancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A null flag never cancels, and the four transfer counts are ignored.
    const auto* cancel = static_cast<const std::atomic<bool>*>(aCancel);
    return cancel && cancel->load() ? 1 : 0;
}

// What the server answered to each recipient: curl takes the mail for the addresses it
// accepts and says nothing of the others, so their refusals are read off the dialogue.
struct RcptWatch {
    QByteArray pending;  // the address of the RCPT TO waiting for its answer
    // One entry per 4xx or 5xx reply line, as 'address: line'.
    QStringList refused;
};

// Outgoing header data carries the commands curl sends: a RCPT TO line arms pending with its
// address, and any other command disarms it. Incoming lines while pending is armed are the reply
// to that RCPT, and lines starting with 4 or 5 are recorded. In a multi-line reply every line but
// the last has '-' as its fourth character, so '550-...' keeps pending and '550 ...' clears it.
// curl requires the debug callback to return 0.
int watchRcpt(CURL*, curl_infotype aType, char* aData, size_t aSize, void* aWatch) {
    auto* w = static_cast<RcptWatch*>(aWatch);
    const QByteArray text(aData, qsizetype(aSize));
    if (aType == CURLINFO_HEADER_OUT) {
        // mid(8) skips the eight characters of 'RCPT TO:' before the address is extracted.
        w->pending = text.startsWith("RCPT TO:") ? addressOnly(QString::fromUtf8(text.mid(8)))
                                                 : QByteArray();
    } else if (aType == CURLINFO_HEADER_IN && !w->pending.isEmpty()) {
        const QByteArray line = text.trimmed();
        if (line.startsWith('4') || line.startsWith('5'))
            w->refused << QString::fromUtf8(w->pending + ": " + line);
        if (line.size() < 4 || line.at(3) != '-') w->pending.clear();  // a last line
    }
    return 0;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

}  // namespace

namespace quillo {

void InitCurl() {
    static std::once_flag once;
    // call_once keeps the global init to a single run even when several threads send at the same
    // time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QStringList MailAddresses(const QString& aList) {
    QStringList out;
    // SplitAddressList does the splitting. Entries that reduce to an empty address are dropped, so
    // ', ,' gives an empty list.
    for (const QString& part : SplitAddressList(aList)) {
        const QString a = QString::fromUtf8(addressOnly(part));
        if (!a.isEmpty()) out << a;
    }
    return out;
}

bool SmtpSend(const TSmtpTransport& aTransport, const TMailMessage& aMail, QString* aError,
              const std::atomic<bool>* aCancel, QStringList* aRefused) {
    InitCurl();
    // aRefused is cleared first and filled only on success, so after a failure it stays empty.
    if (aRefused) aRefused->clear();
    auto fail = [&](const QString& why) {
        if (aError) *aError = why;
        return false;
    };
    // To, Cc and Bcc together form the envelope recipients, and duplicates are kept as given.
    const QStringList rcpts =
        MailAddresses(aMail.to) + MailAddresses(aMail.cc) + MailAddresses(aMail.bcc);
    if (rcpts.isEmpty()) return fail(QStringLiteral("Nenhum destinatário"));
    if (aTransport.host.trimmed().isEmpty())
        return fail(QStringLiteral("Servidor SMTP não configurado"));
    // Every attachment is checked before any connection, so a missing file fails without
    // contacting the server.
    for (const QString& file : aMail.attachments)
        if (!QFileInfo(file).isFile())
            return fail(QStringLiteral("Anexo não encontrado: %1").arg(file));

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return fail(QStringLiteral("Não foi possível iniciar o libcurl"));
    char errbuf[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    const QByteArray scheme = aTransport.security == TSmtpTransport::ImplicitTls ? "smtps" : "smtp";
    const QByteArray url = scheme + "://" + aTransport.host.trimmed().toUtf8() + ":" +
                           QByteArray::number(aTransport.port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // NOSIGNAL keeps curl from using signals for its timeouts, which matters when it runs on a
    // worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // The progress callback runs only when NOPROGRESS is off, so it is enabled only when a cancel
    // flag is given.
    if (aCancel) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, cancelCheck);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(aCancel));
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(aTransport.connectTimeoutMs));
    // The reply timeout is in whole seconds, rounded up with a minimum of 1: 10000 ms gives 10,
    // 1500 gives 2 and 0 gives 1. The overall limit allows the connect time plus six reply waits,
    // which is 70000 ms with the defaults.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     long(qMax(1, (aTransport.readTimeoutMs + 999) / 1000)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                     long(aTransport.connectTimeoutMs + 6 * aTransport.readTimeoutMs));
    if (aTransport.security == TSmtpTransport::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray ca = aTransport.extraCaFile.toUtf8();
    // An empty extraCaFile leaves curl's default CA store in use.
    if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    const QByteArray user = aTransport.user.toUtf8(), password = aTransport.password.toUtf8();
    // Without login no credentials are sent, even when user and password are filled in. AUTH=LOGIN
    // limits curl to that mechanism.
    if (aTransport.login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    const QByteArray from = "<" + addressOnly(aMail.from) + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, SlistDeleter> rcptList;
    for (const QString& r : rcpts) {
        const QByteArray a = "<" + r.toUtf8() + ">";
        // release hands the current list to curl_slist_append, and reset takes ownership of the
        // head it returns.
        rcptList.reset(curl_slist_append(rcptList.release(), a.constData()));
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcptList.get());
    // One address the server refuses must not cost the others their mail.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
    // watch must outlive curl_easy_perform because the debug callback writes into it. Together
    // with the allow-fails option it lets curl carry on past refusals while they are recorded
    // here.
    RcptWatch watch;
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watchRcpt);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &watch);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // feeds watchRcpt; nothing is printed

    // Headers (curl writes none of its own for mail; Bcc never appears).
    QList<QByteArray> headers;
    // An invalid date means the current local time.
    const QDateTime date = aMail.date.isValid() ? aMail.date : QDateTime::currentDateTime();
    // A missing Message-ID is made from a random UUID and the domain MessageIdDomain takes from
    // the sender.
    headers << "Date: " + MailDate(date) << "From: " + MailAddressHeader(aMail.from)
            << "Subject: " + MailHeaderText(aMail.subject)
            << "Message-ID: <" +
                   (aMail.messageId.isEmpty()
                        ? QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' +
                              MessageIdDomain(aMail.from)
                        : aMail.messageId.toLatin1()) +
                   ">";
    // A reply's place in a thread, so that mail programs show one loan's reminders together.
    if (!aMail.inReplyTo.isEmpty()) headers << "In-Reply-To: <" + aMail.inReplyTo.toLatin1() + ">";
    if (!aMail.references.isEmpty()) {
        QList<QByteArray> ids;
        for (const QString& id : aMail.references) ids << "<" + id.toLatin1() + ">";
        // Ids are separated by CRLF and a space, so a long chain continues on folded lines of one
        // header.
        headers << "References: " + ids.join("\r\n ");
    }
    // To and Cc appear only when they hold at least one usable address. Bcc gets no header at all.
    if (!MailAddresses(aMail.to).isEmpty()) headers << "To: " + MailAddressHeader(aMail.to);
    if (!MailAddresses(aMail.cc).isEmpty()) headers << "Cc: " + MailAddressHeader(aMail.cc);
    const char* const priorities[][2] = {{"1", "high"}, {"3", "normal"}, {"5", "low"}};
    // Priority 0, 1 and 2 map to X-Priority 1, 3 and 5. Any other value is treated as 1, normal.
    const int p = aMail.priority >= 0 && aMail.priority <= 2 ? aMail.priority : 1;
    headers << QByteArray("X-Priority: ") + priorities[p][0]
            << QByteArray("Importance: ") + priorities[p][1];
    if (aMail.confirm)
        headers << "Disposition-Notification-To: " + addressOnly(aMail.from)
                << "Return-Receipt-To: " + addressOnly(aMail.from);
    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    for (const QByteArray& h : headers)
        headerList.reset(curl_slist_append(headerList.release(), h.constData()));
    // With MIMEPOST this list supplies the mail's header lines.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());

    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    QByteArray body;
    // Each body line ends in CRLF, and an empty body gives an empty text part.
    for (const QString& line : aMail.body) body += line.toUtf8() + "\r\n";
    curl_mimepart* text = curl_mime_addpart(mime.get());
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    QList<QByteArray> files;
    // QFile::encodeName turns each path into local file-system bytes for curl_mime_filedata.
    for (const QString& f : aMail.attachments) files << QFile::encodeName(f);
    for (const QByteArray& f : files) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_filedata(part, f.constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    // Blocks until the dialogue ends, a timeout fires or the cancel flag aborts the transfer.
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // curl's error buffer is used when it holds text, and curl_easy_strerror fills in when it
        // is empty. SmtpErrorText builds the message from the code and that detail.
        const QString detail = QString::fromUtf8(errbuf);
        return fail(SmtpErrorText(
            int(rc), detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : detail));
    }
    if (aError) aError->clear();
    if (aRefused) *aRefused = watch.refused;
    return true;
}

}  // namespace quillo
