/*
 * Reads a raw incoming message with GMime into a TInboxMessage and, from headers alone, decides
 * whether a message is worth reading. ReadInboxMessage parses the message, and a walk over its
 * parts collects the first inline text/plain and text/html bodies, the first delivery-status part
 * and the first returned original. A delivery-status report, or for mail from mailer-daemon or
 * postmaster without one a status code found in its text, makes the message a bounce that keeps
 * the IDs of the message it returns. Any other message needs a readable sender and loses its
 * quoted history. Both public entry points call InitGMime before any parse.
 */
#include "InboxMessage.h"

#include <QRegularExpression>

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace quillo {

namespace {

// Deleter that lets unique_ptr release GMime objects with g_object_unref; a null pointer is
// skipped.
template <typename T>
struct GUnref {
    void operator()(T* a) const {
        if (a) g_object_unref(a);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

// call_once makes g_mime_init run a single time even when several threads parse at once.
void InitGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Null when GMime cannot build a message from the bytes; the stream and parser are released on
// return and only the message is handed to the caller.
GPtr<GMimeMessage> Parse(const char* aData, qsizetype aSize) {
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(aData, size_t(aSize)));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return GPtr<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

// A missing header gives an empty string, so callers can test isEmpty() instead of null.
QString Header(GMimeObject* aObject, const char* aName) {
    const char* v = g_mime_object_get_header(aObject, aName);
    return v ? QString::fromUtf8(v).trimmed() : QString();
}

// Message identifiers of a header (In-Reply-To, References, Message-ID) without brackets.
QStringList Ids(GMimeObject* aObject, const char* aName) {
    QStringList out;
    const char* v = g_mime_object_get_header(aObject, aName);
    if (!v) return out;
    GMimeReferences* refs = g_mime_references_parse(nullptr, v);
    if (!refs) return out;
    // Entries without a message ID are skipped, so the list can be shorter than
    // g_mime_references_length.
    for (int i = 0; i < g_mime_references_length(refs); ++i)
        if (const char* id = g_mime_references_get_message_id(refs, i))
            out << QString::fromUtf8(id);
    g_mime_references_free(refs);
    return out;
}

// In-Reply-To IDs come first, then References, and removeDuplicates keeps each first occurrence:
// In-Reply-To <a> with References <x> <a> gives [a, x].
QStringList RefersTo(GMimeObject* aObject) {
    QStringList ids = Ids(aObject, "In-Reply-To") + Ids(aObject, "References");
    ids.removeDuplicates();
    return ids;
}

// The part's content is written through its data wrapper into a memory stream; a part without
// content gives an empty array.
QByteArray PartBytes(GMimePart* aPart) {
    GMimeDataWrapper* content = g_mime_part_get_content(aPart);
    if (!content) return {};
    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, out.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

// CRLF becomes LF and blank lines are dropped only at both ends: "\r\n\r\nHi\r\n\r\nBye\r\n" gives
// ["Hi", "", "Bye"].
QStringList Lines(const QString& aText) {
    QString t = aText;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty()) lines.removeFirst();
    return lines;
}

// Results of one walk over a message's parts; each field is filled once, by the first part that
// qualifies, and is never replaced.
struct Walk {
    QString plain, html;
    GMimePart* report = nullptr;      // message/delivery-status
    GMimeObject* original = nullptr;  // message/rfc822 or text/rfc822-headers of a report
};

// Callback for g_mime_message_foreach; the parent argument is unused. Report and original parts
// return early, so they are never taken as body text.
void Visit(GMimeObject*, GMimeObject* aPart, gpointer aWalk) {
    auto* w = static_cast<Walk*>(aWalk);
    GMimeContentType* type = g_mime_object_get_content_type(aPart);
    if (!type) return;
    if (g_mime_content_type_is_type(type, "message", "delivery-status") ||
        g_mime_content_type_is_type(type, "message", "global-delivery-status")) {
        if (GMIME_IS_PART(aPart) && !w->report) w->report = GMIME_PART(aPart);
        return;
    }
    if (g_mime_content_type_is_type(type, "message", "rfc822") ||
        g_mime_content_type_is_type(type, "text", "rfc822-headers")) {
        if (!w->original) w->original = aPart;
        return;
    }
    // Only non-attachment text parts count, and of those only text/plain and text/html, the first
    // of each type.
    if (!GMIME_IS_TEXT_PART(aPart)) return;
    const GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(aPart);
    if (disposition &&
        g_mime_content_disposition_is_attachment(const_cast<GMimeContentDisposition*>(disposition)))
        return;
    const bool plain = g_mime_content_type_is_type(type, "text", "plain");
    const bool html = g_mime_content_type_is_type(type, "text", "html");
    if ((plain && !w->plain.isEmpty()) || (html && !w->html.isEmpty()) || (!plain && !html)) return;
    // The text comes back as UTF-8 in memory that must be released with g_free.
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(aPart));
    if (!text) return;
    (plain ? w->plain : w->html) = QString::fromUtf8(text);
    g_free(text);
}

// The fields of a delivery report: its blocks are header blocks, read one after another.
void ReadReport(const QByteArray& aReport, TInboxMessage& aOut) {
    QByteArray rest = aReport;
    rest.replace("\r\n", "\n");
    // At most 20 blocks are read; each pass trims what is left and puts back a single trailing
    // newline, so the next block starts at its first header line.
    for (int block = 0; block < 20 && !rest.trimmed().isEmpty(); ++block) {
        rest = rest.trimmed() + '\n';
        // A block ends at its blank line; GMime reads the block as a header set.
        const qsizetype end = rest.indexOf("\n\n");
        // The extra newline closes the header set for GMime. For "Reporting-MTA:
        // x\n\nFinal-Recipient: rfc822; a@b\n" the head is "Reporting-MTA: x\n\n" and the rest
        // starts at "Final-Recipient".
        const QByteArray head = (end < 0 ? rest : rest.left(end + 1)) + '\n';
        rest = end < 0 ? QByteArray() : rest.mid(end + 2);
        auto part = Parse(head.constData(), head.size());
        if (!part) continue;
        GMimeObject* o = GMIME_OBJECT(part.get());
        const QString action = Header(o, "Action").toLower();
        const QString recipient = Header(o, "Final-Recipient");
        if (action.isEmpty() && recipient.isEmpty()) continue;  // the per-message block
        // The first failed or delayed recipient is the one reported.
        if (action != QLatin1String("failed") && action != QLatin1String("delayed")) continue;
        aOut.recipient = recipient.section(u';', -1).trimmed();
        // Only the first word of the status is kept: "5.1.1 (user unknown)" gives "5.1.1".
        aOut.status = Header(o, "Status").section(u' ', 0, 0);
        // Everything after the first semicolon is kept: "smtp; 550 5.1.1 User unknown" gives "550
        // 5.1.1 User unknown". A value without a semicolon gives an empty diagnostic.
        aOut.diagnostic = Header(o, "Diagnostic-Code").section(u';', 1).simplified();
        // A delayed action is never hard, and a failed one is hard unless its status starts with
        // 4, so a failure with no status counts as hard. When no block qualifies, aOut is left
        // unchanged.
        aOut.hard = action == QLatin1String("failed") && !aOut.status.startsWith(u'4');
        aOut.kind = TInboxMessage::Kind::Bounce;
        return;
    }
}

// True for an Auto-Submitted value other than "no", for any X-Autoreply or X-Autorespond header,
// for Precedence auto_reply, or for a subject that starts with an English or Portuguese away
// phrase. The subject pattern is anchored only at its start, so "Automatic reply: Re: order"
// matches.
bool LooksAutomatic(GMimeObject* aObject, const QString& aSubject) {
    const QString submitted = Header(aObject, "Auto-Submitted").toLower();
    if (!submitted.isEmpty() && submitted != QLatin1String("no")) return true;
    if (!Header(aObject, "X-Autoreply").isEmpty() || !Header(aObject, "X-Autorespond").isEmpty())
        return true;
    const QString precedence = Header(aObject, "Precedence").toLower();
    if (precedence == QLatin1String("auto_reply")) return true;
    static const QRegularExpression subjects(
        QStringLiteral("^(out of office|automatic reply|auto[- ]?reply|resposta autom[aá]tica|"
                       "ausente|fora do escrit[oó]rio|f[eé]rias)"),
        QRegularExpression::CaseInsensitiveOption);
    return subjects.match(aSubject.trimmed()).hasMatch();
}

bool FromMailer(const QString& aAddress) {
    const QString local = aAddress.section(u'@', 0, 0).toLower();
    return local == QLatin1String("mailer-daemon") || local == QLatin1String("postmaster");
}

}  // namespace

// The order matters. Hidden blocks go first so their text cannot survive tag stripping. Source
// newlines go next so that only break tags end lines. Blockquote becomes "\n> " before tags are
// stripped, so WithoutQuote still sees the quote marker.
QStringList HtmlToLines(const QString& aHtml) {
    QString t = aHtml;
    static const QRegularExpression hidden(
        QStringLiteral("<(style|script|head)[^>]*>.*?</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression breaks(QStringLiteral("<(br|/p|/div|/tr|/li|/h\\d)[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quote(QStringLiteral("<blockquote[^>]*>"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    t.remove(hidden);
    t.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    // A quoted message starts a line of its own, marked as quoted.
    t.replace(quote, QStringLiteral("\n> "));
    t.replace(breaks, QStringLiteral("\n"));
    t.remove(tags);
    QString out;
    qsizetype last = 0;
    for (auto it = numeric.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(t).mid(last, m.capturedStart() - last);
        bool ok = false;
        // A leading x picks base 16, so "&#x41;" and "&#65;" both give 'A'. A failed parse (for
        // example "&#6a;"), zero and codes at or above 0x110000 are dropped without any text.
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        if (ok && code > 0 && code < 0x110000)
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        last = m.capturedEnd();
    }
    out += QStringView(t).mid(last);
    // &amp; is replaced last, so "&amp;lt;" ends as the text "&lt;" and not as "<".
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QStringList lines;
    // Each line is trimmed, and Lines then drops the blank lines at both ends.
    for (const QString& l : out.split(u'\n')) lines << l.trimmed();
    return Lines(lines.join(u'\n'));
}

// Keeps lines up to the first sign of quoted history and drops everything after it, even replies
// written below the quote. That sign is a line starting with '>', an attribution or separator
// rule, a two-line attribution starting "Em"/"On", or an Outlook header block. Trailing blank
// lines are then removed.
QStringList WithoutQuote(const QStringList& aLines) {
    static const QRegularExpression attribution(
        QStringLiteral("^(em .*escreveu:?|on .*wrote:?|le .*a écrit ?:?|am .*schrieb .*:?)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rule(
        QStringLiteral("^-{2,}\\s*(original message|mensagem original|forwarded message|"
                       "mensagem encaminhada)\\s*-{2,}$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression outlook(QStringLiteral("^(de|from):\\s"),
                                            QRegularExpression::CaseInsensitiveOption);
    // An Outlook header block: "De:" followed, within a few lines, by "Enviado:" or "Data:".
    static const QRegularExpression outlookNext(
        QStringLiteral("^(enviado|sent|data|date):\\s"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QStringList out;
    for (qsizetype i = 0; i < aLines.size(); ++i) {
        const QString line = aLines.at(i).trimmed();
        if (line.startsWith(u'>') || attribution.match(line).hasMatch() ||
            rule.match(line).hasMatch())
            break;
        // An attribution broken over two lines ("Em qui., 17 de dez. de 2026, Ana <" / "…>
        // escreveu:").
        if (i + 1 < aLines.size() &&
            attribution.match(line + u' ' + aLines.at(i + 1).trimmed()).hasMatch() &&
            (line.startsWith(QLatin1String("Em "), Qt::CaseInsensitive) ||
             line.startsWith(QLatin1String("On "), Qt::CaseInsensitive)))
            break;
        // The four lines after the "De:"/"From:" line are joined, and MultilineOption lets ^ match
        // at each of them.
        if (outlook.match(line).hasMatch() && i + 1 < aLines.size() &&
            aLines.mid(i + 1, 4).join(u'\n').contains(outlookNext))
            break;
        out << aLines.at(i);
    }
    while (!out.isEmpty() && out.last().trimmed().isEmpty()) out.removeLast();
    return out;
}

// Fails with aError set when the bytes cannot be parsed, when there are no headers, or, for
// anything but a bounce, when the sender has no readable address.
std::optional<TInboxMessage> ReadInboxMessage(const QByteArray& aRaw, QString* aError) {
    InitGMime();
    auto message = Parse(aRaw.constData(), aRaw.size());
    if (!message) {
        if (aError) *aError = QStringLiteral("mensagem ilegível");
        return std::nullopt;
    }
    GMimeObject* top = GMIME_OBJECT(message.get());
    GMimeHeaderList* list = g_mime_object_get_header_list(top);
    if (!list || g_mime_header_list_get_count(list) == 0) {
        if (aError) *aError = QStringLiteral("mensagem sem cabeçalhos");
        return std::nullopt;
    }
    TInboxMessage m;
    if (const char* id = g_mime_message_get_message_id(message.get()))
        m.messageId = QString::fromUtf8(id);
    if (InternetAddressList* from = g_mime_message_get_from(message.get())) {
        // from holds the whole From list as text, while fromAddress comes only from its first
        // entry and only when that entry is a mailbox and not a group.
        if (char* text = internet_address_list_to_string(from, nullptr, FALSE)) {
            m.from = QString::fromUtf8(text);
            g_free(text);
        }
        if (internet_address_list_length(from) > 0) {
            InternetAddress* first = internet_address_list_get_address(from, 0);
            if (INTERNET_ADDRESS_IS_MAILBOX(first))
                m.fromAddress = QString::fromUtf8(
                    internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(first)));
        }
    }
    // Without a Date header m.date keeps its default value.
    if (GDateTime* date = g_mime_message_get_date(message.get()))
        m.date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date));
    if (const char* subject = g_mime_message_get_subject(message.get()))
        m.subject = QString::fromUtf8(subject).simplified();
    m.refersTo = RefersTo(top);

    Walk walk;
    g_mime_message_foreach(message.get(), Visit, &walk);
    // HTML is used only when there is no plain text; with neither, HtmlToLines("") gives an empty
    // body.
    const QStringList body = !walk.plain.isEmpty() ? Lines(walk.plain) : HtmlToLines(walk.html);

    // The report is read before the plain-words fallback. A report whose blocks are neither failed
    // nor delayed leaves kind unchanged and, because walk.report is set, also skips the fallback.
    if (walk.report) ReadReport(PartBytes(walk.report), m);
    const bool mailer = FromMailer(m.fromAddress);
    if (m.kind != TInboxMessage::Kind::Bounce && mailer && !walk.report) {
        // A report in plain words (older Exim, some providers): the status is read off its text.
        static const QRegularExpression status(
            QStringLiteral("\\b([45])\\.\\d{1,3}\\.\\d{1,3}\\b"));
        const QString all = body.join(u'\n');
        QString first;
        // A 5.x.x code wins over any code before it, and the scan stops there; otherwise the first
        // 4.x.x is kept. For example, "4.4.1 … 5.1.1" gives "5.1.1". With no code at all, status
        // is empty and hard is true.
        for (auto it = status.globalMatch(all); it.hasNext();) {
            const QString s = it.next().captured(0);
            if (first.isEmpty() || s.startsWith(u'5')) first = s;
            if (s.startsWith(u'5')) break;
        }
        m.kind = TInboxMessage::Kind::Bounce;
        m.status = first;
        m.hard = !first.startsWith(u'4');
        static const QRegularExpression rcpt(QStringLiteral("<?([^\\s<>@]+@[^\\s<>]+)>?"));
        for (const QString& line : body) {
            const auto r = rcpt.match(line.trimmed());
            if (r.hasMatch() && r.capturedStart() <= 2) {
                m.recipient = r.captured(1);
                break;
            }
        }
        // The diagnostic is the first three body lines joined and simplified, capped at 300
        // characters.
        m.diagnostic = all.section(u'\n', 0, 2).simplified().left(300);
    }
    if (m.kind == TInboxMessage::Kind::Bounce) {
        if (walk.original) {
            GMimeMessage* original = nullptr;
            GPtr<GMimeMessage> parsedHeaders;
            // An embedded message belongs to its part and is not released here. Headers in a
            // text/rfc822-headers part are parsed anew, and parsedHeaders owns the result until
            // the function returns.
            if (GMIME_IS_MESSAGE_PART(walk.original)) {
                original = g_mime_message_part_get_message(GMIME_MESSAGE_PART(walk.original));
            } else if (GMIME_IS_PART(walk.original)) {
                const QByteArray head = PartBytes(GMIME_PART(walk.original)) + "\r\n";
                parsedHeaders = Parse(head.constData(), head.size());
                original = parsedHeaders.get();
            }
            if (original) {
                // The returned message's own ID comes first, followed by the IDs it refers to.
                if (const char* id = g_mime_message_get_message_id(original))
                    m.originalIds << QString::fromUtf8(id);
                m.originalIds += RefersTo(GMIME_OBJECT(original));
            }
        }
        // Only used when the report carried no original: every "Message-ID: <…>" line in the body
        // is collected.
        if (m.originalIds.isEmpty()) {
            // Returned headers pasted into the text.
            static const QRegularExpression idLine(
                QStringLiteral("^\\s*Message-ID:\\s*<([^>\\s]+)>"),
                QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
            for (auto it = idLine.globalMatch(body.join(u'\n')); it.hasNext();)
                m.originalIds << it.next().captured(1);
        }
        m.originalIds.removeDuplicates();
        // A bounce keeps its first 40 lines unstripped and returns before the sender check, so a
        // bounce with an unreadable sender is still accepted.
        m.text = body.mid(0, 40);
        return m;
    }
    // A reply is shown with its sender: one whose sender cannot be read is damaged.
    if (m.fromAddress.isEmpty() || !m.fromAddress.contains(u'@')) {
        if (aError) *aError = QStringLiteral("remetente ilegível");
        return std::nullopt;
    }
    // Only messages that are not bounces can become AutoReply.
    if (LooksAutomatic(top, m.subject)) m.kind = TInboxMessage::Kind::AutoReply;
    m.text = WithoutQuote(body);
    // A reply is kept as the timeline shows it, not as a whole archive.
    if (m.text.size() > 200) m.text = m.text.mid(0, 200);
    return m;
}

// True when aOurs accepts any referenced ID, when the top type is multipart/report, or when the
// first sender is a mailer. aOurs is called for each ID in turn until one matches. The appended
// CRLF ends the header block so that GMime can parse headers given without a body.
bool InboxCandidate(const QByteArray& aHeaders, bool (*aOurs)(const QString&)) {
    InitGMime();
    const QByteArray head = aHeaders + "\r\n";
    auto message = Parse(head.constData(), head.size());
    if (!message) return false;
    GMimeObject* top = GMIME_OBJECT(message.get());
    for (const QString& id : RefersTo(top))
        if (aOurs(id)) return true;
    GMimeContentType* type = g_mime_object_get_content_type(top);
    if (type && g_mime_content_type_is_type(type, "multipart", "report")) return true;
    if (InternetAddressList* from = g_mime_message_get_from(message.get());
        from && internet_address_list_length(from) > 0) {
        InternetAddress* first = internet_address_list_get_address(from, 0);
        if (INTERNET_ADDRESS_IS_MAILBOX(first) &&
            FromMailer(QString::fromUtf8(
                internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(first)))))
            return true;
    }
    return false;
}

}  // namespace quillo
