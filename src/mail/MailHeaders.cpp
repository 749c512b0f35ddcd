/*
 * Builds header values for outgoing mail and a readable message for a failed transfer. Every text
 * passes through oneLine first, so no CR or LF reaches a header. Printable ASCII stays as it is;
 * anything else becomes RFC 2047 base64 encoded words. In address lists only the display names are
 * quoted or encoded. SplitAddressList serves both the address header and the Message-ID domain,
 * and MailDate writes a C-locale RFC 5322 date.
 */
#include "MailHeaders.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Runs of CR and LF become one space: a header value is one logical line.
QString oneLine(const QString& aText) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString s = aText;
    s.replace(breaks, QStringLiteral(" "));
    return s;
}

// A tab counts as not printable, so text holding a tab is encoded.
bool printableAscii(const QString& aText) {
    for (QChar c : aText)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

// UTF-8 encoded words of at most 45 bytes each (60 characters of base64), never splitting
// a character, joined by a folding line break.
QByteArray encodedWords(const QString& aText) {
    // A long text gets a new encoded word at most every 45 bytes. For example, "ção" is 5 UTF-8
    // bytes (c, then two 2-byte characters) and fits in one word.
    const QByteArray utf8 = aText.toUtf8();
    QList<QByteArray> words;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = qMin(start + 45, utf8.size());
        // Back off continuation bytes so that a character stays whole.
        while (end < utf8.size() && end > start && (uchar(utf8[end]) & 0xC0) == 0x80) --end;
        words << "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    // Each word after the first starts a continuation line.
    return words.join("\r\n ");
}

// RFC 5322 "specials" that force a display name into quotes.
bool needsQuotes(const QString& aName) {
    // The list includes '.', so A. Silva is written as "A. Silva" in quotes.
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    for (QChar c : aName)
        if (specials.contains(c)) return true;
    return false;
}

QByteArray displayName(const QString& aName) {
    // Checked first: a non-ASCII name is encoded even when it holds specials, so it is never
    // quoted.
    if (!printableAscii(aName)) return encodedWords(aName);
    if (!needsQuotes(aName)) return aName.toLatin1();
    QString quoted = aName;
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash added for each quote.
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + '"';
}

}  // namespace

namespace quillo {

QByteArray MailHeaderText(const QString& aText) {
    const QString text = oneLine(aText).trimmed();
    if (printableAscii(text)) return text.toLatin1();
    return encodedWords(text);
}

QStringList SplitAddressList(const QString& aList) {
    QStringList out;
    QString current;
    bool quoted = false, angle = false;
    for (qsizetype i = 0; i < aList.size(); ++i) {
        const QChar c = aList[i];
        // Inside quotes, a backslash takes the next character with it, so an escaped quote neither
        // ends the quoted part nor counts as one. Both characters are kept.
        if (quoted && c == u'\\' && i + 1 < aList.size()) {
            current += c;
            current += aList[++i];
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'<')
            angle = true;
        else if (!quoted && c == u'>')
            angle = false;
        // Example: "Silva, Ana" <a@x>, b@y gives two members, the quoted name with <a@x>, and b@y.
        // Empty members between commas are dropped.
        if (c == u',' && !quoted && !angle) {
            if (!current.trimmed().isEmpty()) out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    return out;
}

QByteArray MailAddressHeader(const QString& aList) {
    // The greedy (.*) runs to the last '<', so a '<' inside the name stays part of the name.
    static const QRegularExpression named(QStringLiteral("^(.*)<([^>]*)>\\s*$"));
    QList<QByteArray> parts;
    for (const QString& member : SplitAddressList(oneLine(aList))) {
        const auto m = named.match(member);
        // A member without angle brackets is a bare address and passes unencoded.
        if (!m.hasMatch()) {
            parts << member.trimmed().toUtf8();
            continue;
        }
        QString name = m.captured(1).trimmed();
        // The surrounding quotes and their escapes are undone first, so displayName can quote or
        // encode the name afresh without quoting it twice.
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
            name = name.mid(1, name.size() - 2);
            name.replace(QStringLiteral("\\\""), QStringLiteral("\""))
                .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        }
        const QByteArray address = "<" + m.captured(2).trimmed().toUtf8() + ">";
        parts << (name.isEmpty() ? address : displayName(name) + " " + address);
    }
    // The members are folded one per line.
    return parts.join(",\r\n ");
}

QByteArray MessageIdDomain(const QString& aFrom) {
    static const QRegularExpression host(QStringLiteral(
        "^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?(?:\\.[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?)*$"));
    const QStringList members = SplitAddressList(oneLine(aFrom));
    QString address = members.isEmpty() ? QString() : members.first();
    // The last '<' starts the address; without one, the whole member is taken as the address.
    if (const qsizetype open = address.lastIndexOf(u'<'); open >= 0) {
        address = address.mid(open + 1);
        address.truncate(address.indexOf(u'>'));
    }
    const qsizetype at = address.lastIndexOf(u'@');
    const QString domain = at >= 0 ? address.mid(at + 1).trimmed().toLower() : QString();
    if (domain.size() <= 253 && host.match(domain).hasMatch()) return domain.toLatin1();
    return "quillo.invalid";
}

QByteArray MailDate(const QDateTime& aWhen) {
    // Minutes east of UTC: -10800 seconds gives -180, written -0300.
    const int offset = aWhen.offsetFromUtc() / 60;
    const int magnitude = qAbs(offset);
    const QByteArray zone = QByteArray(offset < 0 ? "-" : "+") +
                            QByteArray::number(magnitude / 60).rightJustified(2, '0') +
                            QByteArray::number(magnitude % 60).rightJustified(2, '0');
    // The C locale keeps weekday and month names in English whatever the user's locale is.
    return QLocale::c().toString(aWhen, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
           zone;
}

QString SmtpErrorText(int aCurlCode, const QString& aDetail) {
    // The codes a mail transfer really meets; the rest keep curl's words.
    static const struct {
        int code;
        const char* text;
    } known[] = {
        {6, "Servidor não encontrado"},
        {7, "Conexão recusada"},
        {28, "Tempo esgotado sem resposta do servidor"},
        {35, "Falha na conexão segura (TLS)"},
        {42, "Envio cancelado"},
        {55, "O servidor recusou a mensagem"},
        {56, "A conexão com o servidor caiu"},
        {60, "Certificado inválido"},
        {64, "O servidor não oferece conexão segura"},
        {67, "Falha na autenticação"},
        {77, "Certificado inválido"},
        {83, "Certificado inválido"},
    };
    QString words = QStringLiteral("Erro ao enviar");
    // An unknown code keeps "Erro ao enviar". Example: code 67 with detail "Login denied" gives
    // "Falha na autenticação (67): Login denied".
    for (const auto& k : known)
        if (k.code == aCurlCode) words = QString::fromUtf8(k.text);
    return QStringLiteral("%1 (%2): %3").arg(words).arg(aCurlCode).arg(aDetail);
}

}  // namespace quillo
