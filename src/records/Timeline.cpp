/*
 * Builds a loan's story as a list of events and renders it as text lines. LoanTimeline adds, in
 * this order: the registration, one event per dated note, one per contact (with each correction
 * shown against the contact it corrects), fallback events for older log days whose flags show a
 * mail or a call that no contact of that day stands for, a fallback for a courtesy reminder, and
 * the return. It then sorts every event after the first by time. contactEvent turns one contact
 * into a title, details and text according to its kind, and TimelineLines prints the events as
 * indented plain lines.
 */
#include "Timeline.h"

#include "CollectionLog.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"

#include <algorithm>
#include <map>

namespace quillo {

namespace {
// A date text that does not parse gives an invalid QDateTime, and callers test this to drop the
// event. A time that is missing or does not parse becomes midnight, so notes and records that keep
// only a day still sort on that day.
QDateTime at(const QString& aDate, const QString& aTime) {
    const auto d = TextToDate(aDate);
    if (!d) return {};
    return QDateTime(*d, TextToTime(aTime).value_or(QTime(0, 0)));
}

// The final empty return covers values outside the three listed enumerators.
QString origin(TContact::Origin a) {
    switch (a) {
        case TContact::Origin::Automatic:
            return QStringLiteral("automático");
        case TContact::Origin::Manual:
            return QStringLiteral("manual");
        case TContact::Origin::Courtesy:
            return QStringLiteral("antes do vencimento");
    }
    return QString();
}

// Three branches, each ending in a return: outgoing mail, kinds that FromInbox accepts, then every
// other kind. A courtesy mail gets a fixed title with no number; any other mail shows its number
// and its origin label. Every branch keeps the whole contact in ev.contact.
TTimelineEvent contactEvent(const TContact& c) {
    TTimelineEvent ev;
    ev.when = c.when;
    ev.contact = c;
    if (c.kind == TContact::Kind::Mail) {
        ev.title =
            c.origin == TContact::Origin::Courtesy
                ? QStringLiteral("Lembrete antes do vencimento por e-mail")
                : QStringLiteral("Lembrete %1 por e-mail (%2)").arg(c.number).arg(origin(c.origin));
        if (!c.to.isEmpty()) ev.details << QStringLiteral("Para: ") + c.to;
        if (!c.subject.isEmpty()) ev.details << QStringLiteral("Assunto: ") + c.subject;
        ev.details << (c.accepted ? QStringLiteral("Aceito pelo servidor")
                                  : QStringLiteral("Não enviado: ") + c.why);
        ev.text = c.text;
        return ev;
    }
    // The default case titles every inbox kind other than reply, auto-reply and hard bounce as a
    // delayed delivery. Here c.to holds the sender of a reply or the bounced recipient, as
    // ApplyInbox stores it.
    if (FromInbox(c.kind)) {
        switch (c.kind) {
            case TContact::Kind::Reply:
                ev.title = QStringLiteral("Resposta de %1").arg(c.to);
                break;
            case TContact::Kind::AutoReply:
                ev.title = QStringLiteral("Resposta automática de %1").arg(c.to);
                break;
            case TContact::Kind::HardBounce:
                ev.title = QStringLiteral("E-mail devolvido: %1").arg(c.to);
                break;
            default:
                ev.title = QStringLiteral("Entrega adiada: %1").arg(c.to);
                break;
        }
        if (!c.subject.isEmpty()) ev.details << QStringLiteral("Assunto: ") + c.subject;
        if (!c.why.isEmpty()) ev.details << QStringLiteral("Motivo: ") + c.why;
        if (c.kind == TContact::Kind::AutoReply)
            ev.details << QStringLiteral("Resposta automática: nada muda na cobrança");
        ev.text = c.text;
        return ev;
    }
    // Any other kind is titled by ContactKindText, followed by the phone number when there is one,
    // and lists a promised return date when one was given.
    ev.title = ContactKindText(c.kind);
    if (!c.phone.isEmpty()) ev.title += QStringLiteral(": ") + c.phone;
    if (c.promised)
        ev.details << QStringLiteral("Prometeu devolver em ") + DisplayDateText(*c.promised);
    ev.text = c.text;
    return ev;
}
}  // namespace

// The registration event is pushed first, and the final sort starts one element later, so it
// always heads the list even when another event has an earlier moment.
std::vector<TTimelineEvent> LoanTimeline(const TEmprestimo& aLoan) {
    std::vector<TTimelineEvent> events;
    {
        TTimelineEvent ev;
        ev.when = at(aLoan.p_DataCad(), aLoan.p_HoraCad());
        // An hour that cannot be read still gives the event a midnight time through at(), but
        // timeKnown makes TimelineLines print the date alone.
        ev.timeKnown = TextToTime(aLoan.p_HoraCad()).has_value();
        ev.title = (LentToOther(aLoan) ? QStringLiteral("Emprestado para %1")
                                       : QStringLiteral("Tomado de %1"))
                       .arg(OtherPersonName(aLoan));
        ev.details << QStringLiteral("O quê: ") + QString(aLoan.p_OQ()).replace(u'\t', u' ');
        // An open-ended loan prints "Prazo indeterminado". Otherwise the due date is shown, and a
        // due date that cannot be read is passed on as an invalid QDate.
        ev.details << (aLoan.p_CobraQuando() == TEmprestimo::Indeterminado()
                           ? QStringLiteral("Prazo indeterminado")
                           : QStringLiteral("Vence em ") +
                                 DisplayDateText(
                                     TextToDate(aLoan.p_DataAtrazo()).value_or(QDate())));
        if (!aLoan.p_Items().isEmpty())
            ev.details << QStringLiteral("Partes: ") + aLoan.p_Items().join(QStringLiteral(", "));
        for (const QString& line : aLoan.p_Estado())
            if (!line.trimmed().isEmpty()) ev.details << QStringLiteral("Estado: ") + line;
        events.push_back(std::move(ev));
    }
    // Notes are "dd/MM/yyyy: text" (an extension of the term, for one).
    for (const QString& note : LoanNotes(aLoan)) {
        TTimelineEvent ev;
        // section() splits at the first ": " only. For example, "dd/MM/yyyy: Alterado: x" gives
        // the day and "Alterado: x". A note with no ": " becomes a day text in its entirety with
        // empty text, and usually fails the check below.
        const QString day = note.section(QStringLiteral(": "), 0, 0);
        const QString text = note.section(QStringLiteral(": "), 1);
        ev.when = at(day, QString());
        ev.timeKnown = false;
        // A note whose day does not parse is dropped entirely instead of being shown without a
        // date.
        if (!ev.when.isValid()) continue;
        ev.title = text.startsWith(QLatin1String("Prazo prorrogado"))
                       ? QStringLiteral("Prazo prorrogado")
                   : text.startsWith(QLatin1String("Alterado:")) ? QStringLiteral("Alterado")
                                                                 : QStringLiteral("Anotação");
        ev.details << text;
        events.push_back(std::move(ev));
    }
    // The contacts, with each correction applied to the note it corrects.
    std::vector<TContact> contacts = ContactsOf(aLoan);
    // Keyed by the exact moment of the contact being corrected. When two corrections name the same
    // moment, the later one in contact order overwrites the earlier.
    std::map<QDateTime, TContact> corrections;
    for (const TContact& c : contacts)
        if (c.kind == TContact::Kind::Correction) corrections[c.corrects] = c;
    bool anyCourtesyLine = false;
    // A correction still appears as an event of its own, retitled and pointing at the contact it
    // corrects. The corrected contact shows the corrected text, and its details keep the old text
    // and the moment of the correction. The lookup needs exact QDateTime equality with c.when.
    for (const TContact& c : contacts) {
        TTimelineEvent ev = contactEvent(c);
        if (c.kind == TContact::Kind::Correction) {
            ev.title = QStringLiteral("Anotação corrigida");
            ev.details << QStringLiteral("Contato de %1 %2")
                              .arg(DisplayDateText(c.corrects.date()),
                                   DisplayTimeText(c.corrects.time()));
        } else if (const auto fix = corrections.find(c.when); fix != corrections.end()) {
            ev.details << QStringLiteral("Anotação corrigida em %1; antes era: %2")
                              .arg(DisplayDateText(fix->second.when.date()) + u' ' +
                                       DisplayTimeText(fix->second.when.time()),
                                   c.text.join(u' '));
            ev.text = fix->second.text;
        }
        // Contacts of any kind with courtesy origin count, not only mails.
        anyCourtesyLine = anyCourtesyLine || c.origin == TContact::Origin::Courtesy;
        events.push_back(std::move(ev));
    }
    // What older records kept of a day: a mail went out, a call was logged.
    if (const TCobrancaManager* log = aLoan.p_CobrancaManager()) {
        // An old flag yields an event only when no contact of the same day already represents it.
        // mailLine ignores courtesy mails and mails the server did not accept, so a day whose only
        // mail contact failed still gets the "sent" fallback if its flag is set. talkLine counts
        // any contact that is not a mail, not a correction and not from the inbox.
        for (const auto& entry : log->cobrancas()) {
            const std::vector<TContact> day = ContactsOf(*entry);
            const bool mailLine = std::any_of(day.begin(), day.end(), [](const TContact& c) {
                return c.kind == TContact::Kind::Mail && c.accepted &&
                       c.origin != TContact::Origin::Courtesy;
            });
            const bool talkLine = std::any_of(day.begin(), day.end(), [](const TContact& c) {
                return c.kind != TContact::Kind::Mail && c.kind != TContact::Kind::Correction &&
                       !FromInbox(c.kind);
            });
            if (entry->p_EmailEnviado() && !mailLine) {
                TTimelineEvent ev;
                ev.when = at(entry->p_Data(), entry->p_Hora());
                ev.title = QStringLiteral("Lembrete por e-mail enviado");
                ev.details << QStringLiteral("Texto não guardado (registro anterior)");
                events.push_back(std::move(ev));
            }
            if (entry->p_FonemaRegistrado() && !talkLine) {
                TTimelineEvent ev;
                ev.when = at(entry->p_Data(), entry->p_Hora());
                ev.title = QStringLiteral("Ligação");
                if (!entry->p_Fonema().p_Fone().isEmpty())
                    ev.title += QStringLiteral(": ") + entry->p_Fonema().p_Fone();
                ev.text = entry->p_Fonema().p_Obs();
                events.push_back(std::move(ev));
            }
        }
    }
    // Added only when no contact had courtesy origin, so a courtesy reminder with its stored text
    // is never shown twice.
    if (const auto sent = CourtesySentAt(aLoan); sent && !anyCourtesyLine) {
        TTimelineEvent ev;
        ev.when = *sent;
        ev.title = QStringLiteral("Lembrete antes do vencimento por e-mail");
        ev.details << QStringLiteral("Texto não guardado (registro anterior)");
        events.push_back(std::move(ev));
    }
    if (const auto returned = ReturnedAt(aLoan)) {
        TTimelineEvent ev;
        ev.when = *returned;
        // When ReturnedByMistake holds, the event is titled as a write-off rather than a return;
        // the condition notes and photos are listed in both cases.
        ev.title = ReturnedByMistake(aLoan) ? QStringLiteral("Baixa: registrado por engano")
                                            : QStringLiteral("Devolvido");
        for (const QString& line : ReturnNote(aLoan))
            ev.details << QStringLiteral("Estado: ") + line;
        for (const QString& photo : ReturnPhotos(aLoan))
            ev.details << QStringLiteral("Foto: ") + photo;
        events.push_back(std::move(ev));
    }
    // The loan first, its return last; same-moment events keep the order above.
    std::stable_sort(
        events.begin() + 1, events.end(),
        [](const TTimelineEvent& a, const TTimelineEvent& b) { return a.when < b.when; });
    return events;
}

// Each event gives one header line: the date, then the time only when timeKnown is set, two spaces
// and the title. Details follow indented by four spaces, then text lines indented as "    | ". An
// undated note with one detail therefore gives two lines.
QStringList TimelineLines(const std::vector<TTimelineEvent>& aEvents) {
    QStringList out;
    for (const TTimelineEvent& ev : aEvents) {
        const QString when = DisplayDateText(ev.when.date()) +
                             (ev.timeKnown ? u' ' + DisplayTimeText(ev.when.time()) : QString());
        out << when + QStringLiteral("  ") + ev.title;
        for (const QString& d : ev.details) out << QStringLiteral("    ") + d;
        for (const QString& t : ev.text) out << QStringLiteral("    | ") + t;
    }
    return out;
}

}  // namespace quillo
