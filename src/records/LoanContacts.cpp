/*
 * Turns each collection contact into one tab-separated text line and back, so contacts can be kept
 * as plain lines inside the loan's collection log. RecordContact adds a contact's line to the log
 * entry of its day and sets that day's mailed or phone flags. ContactsOf reads the lines back with
 * TContact::Parse and skips lines it cannot read. The WhatsApp helpers work apart from the log:
 * they turn a typed phone into E.164 digits and build a wa.me link from them.
 */
#include "LoanContacts.h"

#include "CollectionLog.h"
#include "Loans.h"
#include "LocaleText.h"

#include <QUrl>

#include <algorithm>

namespace quillo {

namespace {
// Fields are tab-separated, a mail's lines joined by line feeds; a field's own '%', tab, line
// breaks and '<' (which would open a section of the document) are written %25, %09, %0A, %0D
// and %3C.
QString enc(const QString& a) {
    QString out;
    out.reserve(a.size());
    for (const QChar c : a) {
        switch (c.unicode()) {
            case u'%':
                out += QStringLiteral("%25");
                break;
            case u'\t':
                out += QStringLiteral("%09");
                break;
            case u'\n':
                out += QStringLiteral("%0A");
                break;
            case u'\r':
                out += QStringLiteral("%0D");
                break;
            case u'<':
                out += QStringLiteral("%3C");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Reverses enc: a '%' followed by two hex digits becomes that character, and a '%' with anything
// else after it is kept as written. For example "a%09b" gives a, tab, b, and "50%x" stays "50%x".
QString dec(const QString& a) {
    QString out;
    out.reserve(a.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i) == u'%' && i + 2 < a.size()) {
            bool ok = false;
            const int code = a.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += a.at(i);
    }
    return out;
}

// Indexed by int(TContact::Kind) and int(TContact::Origin), so each entry must match its
// enumerator's position; Parse maps a word back to its position in the same way.
const char* const kKinds[] = {"email",        "ligacao",  "whatsapp", "mensagem",
                              "pessoalmente", "correcao", "resposta", "resposta-automatica",
                              "devolvido",    "adiado"};
const char* const kOrigins[] = {"automatico", "cortesia", "manual"};

// A date and time split by a single space; an invalid moment gives an empty field, and textToWhen
// reads that back as an invalid moment.
QString whenText(const QDateTime& a) {
    return a.isValid() ? ShortDateText(a.date()) + u' ' + LongTimeText(a.time()) : QString();
}

QDateTime textToWhen(const QString& a) {
    const auto d = TextToDate(a.section(u' ', 0, 0));
    const auto t = TextToTime(a.section(u' ', 1, 1));
    return d && t ? QDateTime(*d, *t) : QDateTime();
}
}  // namespace

// The field order is the line format: field 0 is the format's version, and Parse reads every later
// field by its position.
QString TContact::Line() const {
    const QStringList fields{
        QStringLiteral("1"),
        whenText(when),
        QString::fromLatin1(kKinds[int(kind)]),
        QString::fromLatin1(kOrigins[int(origin)]),
        QString::number(number),
        accepted ? QStringLiteral("aceito") : QStringLiteral("falhou"),
        enc(why),
        enc(to),
        enc(subject),
        enc(messageId),
        enc(phone),
        promised ? ShortDateText(*promised) : QString(),
        whenText(corrects),
        enc(text.join(u'\n')),
        // The document trims a line's end: the last field is never blank.
        QStringLiteral("."),
    };
    // Every free-text field has gone through enc, so no tab inside a field can split it.
    return fields.join(u'\t');
}

std::optional<TContact> TContact::Parse(const QString& aLine) {
    const QStringList f = aLine.split(u'\t');
    // Fewer than 15 fields, or another version, means the line is not a contact line.
    if (f.size() < 15 || f.at(0) != QLatin1String("1")) return std::nullopt;
    TContact c;
    c.when = textToWhen(f.at(1));
    if (!c.when.isValid()) return std::nullopt;
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [&](const char* k) { return f.at(2) == QLatin1String(k); });
    const auto origin = std::find_if(std::begin(kOrigins), std::end(kOrigins),
                                     [&](const char* k) { return f.at(3) == QLatin1String(k); });
    if (kind == std::end(kKinds) || origin == std::end(kOrigins)) return std::nullopt;
    c.kind = TContact::Kind(kind - std::begin(kKinds));
    c.origin = TContact::Origin(origin - std::begin(kOrigins));
    c.number = f.at(4).toInt();
    // Anything other than the exact word "falhou" reads as accepted.
    c.accepted = f.at(5) != QLatin1String("falhou");
    c.why = dec(f.at(6));
    c.to = dec(f.at(7));
    c.subject = dec(f.at(8));
    c.messageId = dec(f.at(9));
    c.phone = dec(f.at(10));
    // An empty field means no promise; a date that cannot be read also leaves promised empty.
    if (!f.at(11).isEmpty()) c.promised = TextToDate(f.at(11));
    c.corrects = textToWhen(f.at(12));
    const QString text = dec(f.at(13));
    // Without the emptiness check, an empty text would split into one blank note line.
    if (!text.isEmpty()) c.text = text.split(u'\n');
    return c;
}

QString ContactKindText(TContact::Kind aKind) {
    switch (aKind) {
        case TContact::Kind::Mail:
            return QStringLiteral("E-mail");
        case TContact::Kind::Call:
            return QStringLiteral("Ligação");
        case TContact::Kind::WhatsApp:
            return QStringLiteral("WhatsApp");
        case TContact::Kind::Message:
            return QStringLiteral("Mensagem");
        case TContact::Kind::InPerson:
            return QStringLiteral("Pessoalmente");
        case TContact::Kind::Correction:
            return QStringLiteral("Correção");
        case TContact::Kind::Reply:
            return QStringLiteral("Resposta");
        case TContact::Kind::AutoReply:
            return QStringLiteral("Resposta automática");
        case TContact::Kind::HardBounce:
            return QStringLiteral("E-mail devolvido");
        case TContact::Kind::SoftBounce:
            return QStringLiteral("Entrega adiada");
    }
    return QString();
}

// The log entry is keyed by the contact's short date. A day without an entry gets a new one, timed
// at this contact, so later contacts of that day add to the same entry.
void RecordContact(TEmprestimo& aLoan, const TContact& aContact) {
    aLoan.CobraCreate();
    TCobrancaManager& log = *aLoan.p_CobrancaManager();
    const QString day = ShortDateText(aContact.when.date());
    if (log.CobrancaFind(day) < 0) {
        log.CobrancaIns(day);
        log.p_CobrancaAtu()->set_p_Hora(LongTimeText(aContact.when.time()));
    }
    TCobranca& entry = *log.p_CobrancaAtu();
    entry.p_Contatos() << aContact.Line();
    switch (aContact.kind) {
        case TContact::Kind::Mail:
            // The courtesy reminder comes before the due date, so it does not mark the day as
            // mailed.
            if (aContact.accepted && aContact.origin != TContact::Origin::Courtesy)
                entry.set_p_EmailEnviado(true);
            break;
        // Corrections and what the inbox brings only add their line; the day's flags stay as they
        // are.
        case TContact::Kind::Correction:
        case TContact::Kind::Reply:
        case TContact::Kind::AutoReply:
        case TContact::Kind::HardBounce:
        case TContact::Kind::SoftBounce:
            break;
        default:
            entry.set_p_FonemaRegistrado(true);
            // The first phone recorded for the day is kept; a later contact's phone does not
            // replace it.
            if (entry.p_Fonema().p_Fone().isEmpty()) entry.p_Fonema().set_p_Fone(aContact.phone);
            entry.p_Fonema().p_Obs() << aContact.text;
            // Where the Windows program keeps a promise made on a call.
            if (aContact.promised)
                entry.p_Fonema().p_Obs()
                    << QStringLiteral("Prometeu devolver em ") + ShortDateText(*aContact.promised);
            break;
    }
}

std::vector<TContact> ContactsOf(const TCobranca& aEntry) {
    std::vector<TContact> out;
    for (const QString& line : aEntry.p_Contatos())
        if (auto c = TContact::Parse(line)) out.push_back(std::move(*c));
    return out;
}

std::vector<TContact> ContactsOf(const TEmprestimo& aLoan) {
    std::vector<TContact> out;
    if (const TCobrancaManager* log = aLoan.p_CobrancaManager())
        for (const auto& entry : log->cobrancas()) {
            std::vector<TContact> some = ContactsOf(*entry);
            std::move(some.begin(), some.end(), std::back_inserter(out));
        }
    // A stable sort keeps contacts with the same moment in the order the log holds them.
    std::stable_sort(out.begin(), out.end(),
                     [](const TContact& a, const TContact& b) { return a.when < b.when; });
    return out;
}

// Worked examples: "+55 (21) 98765-4321" gives 5521987654321. "0 21 11 98765-4321" has 14 digits,
// so the trunk and carrier prefix are dropped and it gives 5511987654321. "+1 212 555 1234" is
// foreign, so its 11 digits are returned as they are. "98765-4321" has no area code and gives
// none.
std::optional<QString> WhatsAppNumber(const QString& aPhone) {
    const QString trimmed = aPhone.trimmed();
    QString digits;
    for (const QChar c : trimmed)
        if (c.isDigit()) digits += c;
    if (digits.isEmpty()) return std::nullopt;
    bool international = trimmed.startsWith(u'+');
    if (!international && digits.startsWith(QLatin1String("00"))) {
        digits.remove(0, 2);
        international = true;
    }
    QString national;
    if (international) {
        if (!digits.startsWith(QLatin1String("55")))
            return digits.size() >= 8 && digits.size() <= 15 ? std::optional(digits) : std::nullopt;
        national = digits.mid(2);
    } else if (digits.size() == 13 && digits.startsWith(QLatin1String("55"))) {
        national = digits.mid(2);
    } else if (digits.startsWith(u'0')) {
        // The trunk prefix, with a carrier's code when it has one: 0 21 11 9xxxx-xxxx.
        national = digits.size() == 14 ? digits.mid(3) : digits.mid(1);
    } else {
        national = digits;
    }
    // Area code (no zero) and nine digits, a mobile's starting with 9.
    if (national.size() != 11 || national.at(0) == u'0' || national.at(2) != u'9')
        return std::nullopt;
    return QStringLiteral("55") + national;
}

// toPercentEncoding leaves only unreserved characters as they are, so line breaks become %0A and
// spaces %20.
QString WhatsAppUrl(const QString& aNumber, const QStringList& aText) {
    return QStringLiteral("https://wa.me/") + aNumber + QStringLiteral("?text=") +
           QString::fromLatin1(QUrl::toPercentEncoding(aText.join(u'\n')));
}

}  // namespace quillo
