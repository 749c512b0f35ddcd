/*
 * Writes the open loans that have a due date as an iCalendar document, one all-day event per loan
 * on its due date. Every content line passes through line(), which folds it and ends it with CRLF.
 * Text values pass through escaped(), and person and thing turn the tab-joined fields into plain
 * text.
 */
#include "LoanCalendar.h"

#include "Loans.h"
#include "LocaleText.h"

#include <QUrl>

namespace quillo {

namespace {

// TEXT values escape the backslash, the separators and line ends (RFC 5545 3.3.11).
QString escaped(const QString& aText) {
    QString out;
    out.reserve(aText.size());
    for (const QChar c : aText) {
        // For example, "a;b,c" becomes "a\;b\,c". A CR LF pair becomes the two characters \n,
        // because the CR is dropped.
        if (c == u'\\' || c == u';' || c == u',')
            out += u'\\', out += c;
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c != u'\r')
            out += c;
    }
    return out;
}

// Content lines longer than 75 octets continue on the next line after a space; a UTF-8
// character is never split.
void line(QByteArray& aOut, const QString& aLine) {
    const QByteArray bytes = aLine.toUtf8();
    int start = 0, width = 75;
    // Lengths count UTF-8 bytes. A 160-byte ASCII line goes out as 75 bytes, then a space and 74
    // bytes, then a space and 11 bytes.
    while (bytes.size() - start > width) {
        // The cut moves back while it falls on a continuation byte (10xxxxxx), so it always lands
        // before a character's first byte.
        int cut = start + width;
        while (cut > start && (quint8(bytes[cut]) & 0xC0) == 0x80) --cut;
        aOut += bytes.mid(start, cut - start) + "\r\n ";
        start = cut;
        width = 74;  // the leading space counts
    }
    aOut += bytes.mid(start) + "\r\n";
}

// "alias<TAB>name" and "type<TAB>identification" as one readable text.
QString person(const QString& aField) {
    // Everything after the first tab is the name; when that is empty, the text before the tab is
    // used.
    const QString name = aField.section(u'\t', 1).trimmed();
    return name.isEmpty() ? aField.section(u'\t', 0, 0).trimmed() : name;
}
QString thing(const QString& aField) {
    return QString(aField).replace(u'\t', u' ').simplified();
}

}  // namespace

QString LoanEventUid(const QString& aLoanId) {
    // Percent-encoding keeps the UID in ASCII, and the same loan ID gives the same UID on every
    // export.
    return QString::fromLatin1(QUrl::toPercentEncoding(aLoanId)) +
           QStringLiteral("@quillo.tervia.com.br");
}

QByteArray LoansCalendar(const std::vector<std::unique_ptr<TEmprestimo>>& aLoans,
                         const QDateTime& aStamp, int* aEvents) {
    QByteArray out;
    int events = 0;
    line(out, QStringLiteral("BEGIN:VCALENDAR"));
    line(out, QStringLiteral("VERSION:2.0"));
    line(out, QStringLiteral("PRODID:-//Tervia System BR//Quillo//PT-BR"));
    line(out, QStringLiteral("CALSCALE:GREGORIAN"));
    line(out, QStringLiteral("METHOD:PUBLISH"));
    line(out, QStringLiteral("X-WR-CALNAME:Empréstimos (Quillo)"));
    // One UTC stamp is shared by every event of this export.
    const QString stamp = aStamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (const auto& loan : aLoans) {
        // Returned loans and open-ended ones are left out, as are due texts that do not parse
        // below.
        if (!loan || loan->p_Devolvido() || loan->p_CobraQuando() == TEmprestimo::Indeterminado())
            continue;
        const std::optional<QDate> due = TextToDate(loan->p_DataAtrazo());
        if (!due || !due->isValid()) continue;
        // Any value other than "De" counts as lent to the other person.
        const bool lent = loan->p_ParaDe() != QLatin1String("De");
        const QString who = person(loan->p_Quem());
        const QString what = thing(loan->p_OQ());
        line(out, QStringLiteral("BEGIN:VEVENT"));
        line(out, QStringLiteral("UID:") + escaped(LoanEventUid(loan->p_ID())));
        line(out, QStringLiteral("DTSTAMP:") + stamp);
        line(out,
             QStringLiteral("DTSTART;VALUE=DATE:") + due->toString(QStringLiteral("yyyyMMdd")));
        // DTEND is exclusive, so the next day's date makes a one-day event.
        line(out, QStringLiteral("DTEND;VALUE=DATE:") +
                      due->addDays(1).toString(QStringLiteral("yyyyMMdd")));
        line(out,
             QStringLiteral("SUMMARY:") + escaped((lent ? QStringLiteral("Devolução de %1 por %2")
                                                        : QStringLiteral("Devolver %1 a %2"))
                                                      .arg(what, who)));
        line(out, QStringLiteral("DESCRIPTION:") +
                      escaped((lent ? QStringLiteral("Emprestado: você emprestou %1 a %2.")
                                    : QStringLiteral("Tomado: você pegou %1 emprestado de %2."))
                                  .arg(what, who) +
                              QStringLiteral("\nEmpréstimo ") + loan->p_ID()));
        line(out, QStringLiteral("CATEGORIES:") +
                      (lent ? QStringLiteral("Emprestado") : QStringLiteral("Tomado")));
        // Transparent: the event does not mark the day as busy.
        line(out, QStringLiteral("TRANSP:TRANSPARENT"));
        line(out, QStringLiteral("END:VEVENT"));
        ++events;
    }
    // aEvents, when given, gets the number of events written.
    if (aEvents) *aEvents = events;
    line(out, QStringLiteral("END:VCALENDAR"));
    return out;
}

}  // namespace quillo
