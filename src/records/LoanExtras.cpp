/*
 * Keeps a loan's extra data (return moment, condition, photos, notes, promise, courtesy reminder,
 * first reminder id) as string lists under named keys in the loan's p_Extra. It also moves the
 * loan's bookings in the mail quota calendar. Bookings go through TCtrlDataMan::BookForID, which
 * answers with the date it actually reserved, and are given back with horaRelease. The calendar is
 * saved after each change, except in ReleaseBookings, which leaves saving to its caller.
 * ExtendLoan, PromiseReturn and BookCourtesy each drop or release the old bookings before booking
 * again, so a loan does not hold two slots for the same purpose.
 */
#include "LoanExtras.h"

#include "CollectionLog.h"
#include "Exceptions.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"

using quillo::ExceptionHandler;

namespace quillo {

namespace {
const QString kDevolvidoEm = QStringLiteral("DevolvidoEm");
const QString kEstado = QStringLiteral("EstadoDevolucao");
const QString kFotos = QStringLiteral("FotosDevolucao");
const QString kNotas = QStringLiteral("Notas");
const QString kPrometeu = QStringLiteral("PrometeuEm");
const QString kLembrarAntes = QStringLiteral("LembrarAntes");
const QString kLembreteEm = QStringLiteral("LembreteAntesEm");
const QString kLembreteEnviado = QStringLiteral("LembreteAntesEnviado");
const QString kPrimeiraCobranca = QStringLiteral("PrimeiraCobrancaId");
const QString kMotivo = QStringLiteral("MotivoDevolucao");
const QString kEngano = QStringLiteral("engano");

// "dd/MM/yyyy HH:mm:ss" as a moment; 00:00 when the time is missing.
std::optional<QDateTime> MomentOf(const QStringList& aValue) {
    if (aValue.isEmpty()) return std::nullopt;
    const auto d = TextToDate(aValue.first().section(u' ', 0, 0));
    if (!d) return std::nullopt;
    return QDateTime(*d, TextToTime(aValue.first().section(u' ', 1, 1)).value_or(QTime(0, 0)));
}

// Dates up to aToday are kept as history. Entries that cannot be read as dates are kept too,
// because only readable later dates are dropped.
void DropLaterCollections(TEmprestimo& aLoan, const QDate& aToday) {
    QStringList kept;
    for (const QString& d : aLoan.p_DatasCobranca()) {
        const auto date = TextToDate(d);
        if (!date || *date <= aToday) kept << d;
    }
    aLoan.p_DatasCobranca() = kept;
}

// Without a calendar the first date is appended as it is. With one, the date appended is the one
// BookForID gives back, which may differ from aFirst. A failed booking is written to the log.
void BookFrom(TEmprestimo& aLoan, const QDate& aFirst, TCtrlDataMan* aCalendar) {
    const QString first = ShortDateText(aFirst);
    if (!aCalendar) {
        aLoan.p_DatasCobranca() << first;
        return;
    }
    const TBooking booked = aCalendar->BookForID(first, aLoan.p_CobraHoraEnvio(), aLoan.p_ID());
    if (!booked.booked())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimo %1: nenhum envio reservado para %2: %3")
                .arg(aLoan.p_ID(), booked.data, booked.reason));
    aCalendar->save();
    aLoan.p_DatasCobranca() << booked.data;
}
}  // namespace

// Built once; LoanExtraKeys gives this list back on every call.
const QStringList& LoanExtraKeys() {
    static const QStringList keys{kDevolvidoEm,      kEstado,       kFotos,      kNotas,
                                  kPrometeu,         kLembrarAntes, kLembreteEm, kLembreteEnviado,
                                  kPrimeiraCobranca, kMotivo};
    return keys;
}

QStringList LoanExtraInfo(const TEmprestimo& aLoan) {
    QStringList info;
    if (const QStringList notes = aLoan.p_Extra(kNotas); !notes.isEmpty())
        info << QString() << QStringLiteral("Anotações") << notes;
    if (const auto promised = PromisedDate(aLoan))
        info << QString() << QStringLiteral("Prometeu devolver em: ") + ShortDateText(*promised);
    // Each section starts with an empty line, which separates it from the text before it.
    if (const int days = CourtesyDays(aLoan); days > 0) {
        info << QString() << QStringLiteral("Lembrar %1 dia(s) antes do vencimento").arg(days);
        // The sent moment is read from the list's first element; CourtesySent being true means
        // that list is not empty.
        if (const auto booked = CourtesyDate(aLoan))
            info << QStringLiteral("Lembrete antes do vencimento: ") + ShortDateText(*booked) +
                        (CourtesySent(aLoan) ? QStringLiteral(" (enviado em %1)")
                                                   .arg(aLoan.p_Extra(kLembreteEnviado).first())
                                             : QString());
    }
    if (const QStringList when = aLoan.p_Extra(kDevolvidoEm); !when.isEmpty()) {
        info << QString() << QStringLiteral("Devolvido em: ") + when.join(u' ');
        if (ReturnedByMistake(aLoan)) info << QStringLiteral("Registrado por engano");
        if (const QStringList note = aLoan.p_Extra(kEstado); !note.isEmpty())
            info << QStringLiteral("Estado na devolução:") << note;
        if (const QStringList photos = aLoan.p_Extra(kFotos); !photos.isEmpty())
            info << QStringLiteral("Fotos da devolução:") << photos;
    }
    return info;
}

std::optional<QDate> DueDate(const TEmprestimo& aLoan) {
    if (aLoan.p_CobraQuando() == TEmprestimo::Indeterminado()) return std::nullopt;
    return TextToDate(aLoan.p_DataAtrazo());
}

bool LentToOther(const TEmprestimo& aLoan) {
    // Anything other than "De", in any case and including an empty value, counts as lent.
    return aLoan.p_ParaDe().compare(QLatin1String("De"), Qt::CaseInsensitive) != 0;
}

QString OtherPersonName(const TEmprestimo& aLoan) {
    // p_Quem holds tab-separated fields: field 0 is used as the alias and everything after the
    // first tab as the name.
    const QString name = aLoan.p_Quem().section(u'\t', 1).trimmed();
    return name.isEmpty() ? aLoan.p_Quem().section(u'\t', 0, 0) : name;
}

std::optional<QDateTime> ReturnedAt(const TEmprestimo& aLoan) {
    return MomentOf(aLoan.p_Extra(kDevolvidoEm));
}

QStringList ReturnNote(const TEmprestimo& aLoan) {
    return aLoan.p_Extra(kEstado);
}

QStringList ReturnPhotos(const TEmprestimo& aLoan) {
    return aLoan.p_Extra(kFotos);
}

void ClearReturn(TEmprestimo& aLoan) {
    for (const QString& key : {kDevolvidoEm, kEstado, kFotos, kMotivo}) aLoan.p_Extra(key).clear();
}

QStringList LoanNotes(const TEmprestimo& aLoan) {
    return aLoan.p_Extra(kNotas);
}

void AddLoanNote(TEmprestimo& aLoan, const QDate& aDay, const QString& aText) {
    aLoan.p_Extra(kNotas) << ShortDateText(aDay) + QStringLiteral(": ") + aText;
}

void RecordReturn(TEmprestimo& aLoan, const QDateTime& aWhen, const QStringList& aNote,
                  const QStringList& aPhotos) {
    // Replaces any earlier return. The moment is written in the "date time" form that MomentOf
    // reads.
    aLoan.p_Extra(kDevolvidoEm) = {ShortDateText(aWhen.date()) + u' ' + LongTimeText(aWhen.time())};
    QStringList note = aNote;
    while (!note.isEmpty() && note.last().trimmed().isEmpty()) note.removeLast();
    aLoan.p_Extra(kEstado) = note;
    aLoan.p_Extra(kFotos) = aPhotos;
}

void MarkReturnedByMistake(TEmprestimo& aLoan) {
    aLoan.p_Extra(kMotivo) = {kEngano};
}

bool ReturnedByMistake(const TEmprestimo& aLoan) {
    const QStringList v = aLoan.p_Extra(kMotivo);
    return !v.isEmpty() && v.first() == kEngano;
}

bool ReleaseBookings(const TEmprestimo& aLoan, const QDate& aToday, TCtrlDataMan& aCalendar) {
    bool mailedToday = false;
    if (const TCobrancaManager* log = aLoan.p_CobrancaManager())
        for (const auto& c : log->cobrancas())
            if (c->p_Data() == ShortDateText(aToday) && c->p_EmailEnviado()) mailedToday = true;
    QStringList dates;
    for (const QString& d : aLoan.p_DatasCobranca())
        if (const auto date = TextToDate(d);
            date && (*date > aToday || (*date == aToday && !mailedToday)))
            dates << ShortDateText(*date);
    if (const auto courtesy = CourtesyDate(aLoan);
        courtesy && !CourtesySent(aLoan) && *courtesy >= aToday)
        dates << ShortDateText(*courtesy);
    bool changed = false;
    // The release is called before the || so that every date is released, not only those up to the
    // first change.
    for (const QString& d : dates) changed = aCalendar.horaRelease(d, aLoan.p_ID()) || changed;
    return changed;
}

QString ExtendLoan(TEmprestimo& aLoan, const QDate& aNewDue, const QDate& aToday,
                   TCtrlDataMan* aCalendar) {
    // The old term is read before the setters below overwrite it. An open-ended loan puts the
    // open-ended label into the note instead of a date.
    const auto oldDue = aLoan.p_CobraQuando() == TEmprestimo::Indeterminado()
                            ? std::nullopt
                            : TextToDate(aLoan.p_DataAtrazo());
    const QString newText = ShortDateText(aNewDue);
    const QString note =
        QStringLiteral("Prazo prorrogado de %1 para %2")
            .arg(oldDue ? ShortDateText(*oldDue) : TEmprestimo::Indeterminado(), newText);
    aLoan.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
    aLoan.set_p_CobraQuandoTempo(newText);
    aLoan.set_p_DataAtrazo(newText);
    // Dropping comes before booking, so the new booking is the only one after aToday. Example: a
    // loan due 10/05 is extended to 20/05 on 08/05. Its dates after 08/05 go, 20/05 (or the
    // calendar's next free day) is booked, and a 2-day courtesy is moved to 18/05.
    DropLaterCollections(aLoan, aToday);
    BookFrom(aLoan, aNewDue, aCalendar);
    if (!CourtesySent(aLoan)) BookCourtesy(aLoan, aToday, aCalendar);
    AddLoanNote(aLoan, aToday, note);
    return note;
}

QString PromiseReturn(TEmprestimo& aLoan, const QDate& aPromised, const QDate& aToday,
                      TCtrlDataMan* aCalendar) {
    // The promise is stored even for an open-ended loan, but only a loan with a term is rebooked.
    aLoan.p_Extra(kPrometeu) = {ShortDateText(aPromised)};
    if (aLoan.p_CobraQuando() != TEmprestimo::Indeterminado()) {
        DropLaterCollections(aLoan, aToday);
        // A promise for today or earlier books tomorrow instead. Example: on 08/05, a promise of
        // 08/05 books 09/05, and a promise of 15/05 books 15/05.
        BookFrom(aLoan, std::max(aPromised, aToday.addDays(1)), aCalendar);
    }
    return QStringLiteral("Prometeu devolver em ") + ShortDateText(aPromised);
}

std::optional<QDate> PromisedDate(const TEmprestimo& aLoan) {
    const QStringList p = aLoan.p_Extra(kPrometeu);
    return p.isEmpty() ? std::nullopt : TextToDate(p.first());
}

// On the promised day itself the promise no longer holds back reminders.
bool PromiseHolds(const TEmprestimo& aLoan, const QDate& aToday) {
    const auto p = PromisedDate(aLoan);
    return p && aToday < *p;
}

bool HasLaterCollection(const TEmprestimo& aLoan, const QDate& aToday) {
    for (const QString& d : aLoan.p_DatasCobranca())
        if (const auto date = TextToDate(d); date && *date > aToday) return true;
    return false;
}

// Example: the list [01/05, 10/05] with 05/05 added becomes [01/05, 05/05, 10/05], because the
// date goes before the first later one. Unreadable entries are skipped when comparing, and the
// date is stored in ShortDateText form.
bool AddCollectionDate(TEmprestimo& aLoan, const QString& aDate) {
    const auto date = TextToDate(aDate);
    if (!date) return false;
    QStringList& dates = aLoan.p_DatasCobranca();
    qsizetype at = dates.size();
    for (qsizetype i = 0; i < dates.size(); ++i) {
        const auto d = TextToDate(dates.at(i));
        if (d && *d == *date) return false;
        if (d && *d > *date && at == dates.size()) at = i;
    }
    dates.insert(at, ShortDateText(*date));
    return true;
}

int CourtesyDays(const TEmprestimo& aLoan) {
    const QStringList v = aLoan.p_Extra(kLembrarAntes);
    // A missing value, a non-number (toInt gives 0) and a negative number all mean off.
    const int days = v.isEmpty() ? 0 : v.first().toInt();
    return days > 0 ? days : 0;
}

void SetCourtesyDays(TEmprestimo& aLoan, int aDays) {
    if (aDays > 0)
        aLoan.p_Extra(kLembrarAntes) = {QString::number(aDays)};
    else
        aLoan.p_Extra(kLembrarAntes).clear();
}

std::optional<QDate> CourtesyDate(const TEmprestimo& aLoan) {
    const QStringList v = aLoan.p_Extra(kLembreteEm);
    return v.isEmpty() ? std::nullopt : TextToDate(v.first());
}

bool CourtesySent(const TEmprestimo& aLoan) {
    return !aLoan.p_Extra(kLembreteEnviado).isEmpty();
}

std::optional<QDateTime> CourtesySentAt(const TEmprestimo& aLoan) {
    return MomentOf(aLoan.p_Extra(kLembreteEnviado));
}

std::optional<QDate> BookCourtesy(TEmprestimo& aLoan, const QDate& aToday,
                                  TCtrlDataMan* aCalendar) {
    // A courtesy reminder already sent is never moved; the stored date is returned as it is.
    if (CourtesySent(aLoan)) return CourtesyDate(aLoan);
    if (const auto old = CourtesyDate(aLoan); old && aCalendar) {
        aCalendar->horaRelease(ShortDateText(*old), aLoan.p_ID());
        aCalendar->save();
    }
    // Cleared before the checks below, so a loan that lost its option or its due date ends with no
    // booking.
    aLoan.p_Extra(kLembreteEm).clear();
    const auto due = DueDate(aLoan);
    const int days = CourtesyDays(aLoan);
    if (!due || days <= 0) return std::nullopt;
    const QDate wanted = due->addDays(-days);
    // Example: due 20/05 with 2 days gives 18/05. If today is already 19/05, no courtesy reminder
    // is booked.
    if (wanted < aToday) return std::nullopt;
    QDate booked = wanted;
    if (aCalendar) {
        const TBooking b =
            aCalendar->BookForID(ShortDateText(wanted), aLoan.p_CobraHoraEnvio(), aLoan.p_ID());
        const auto date = TextToDate(b.data);
        if (!b.booked() || !date) {
            ExceptionHandler().set_iLogString(
                QStringLiteral("Empréstimo %1: lembrete antes do vencimento não reservado: %2")
                    .arg(aLoan.p_ID(), b.reason));
            return std::nullopt;
        }
        // The calendar may move the booking to a later day. If that day is on or after the due
        // date, the slot is given back.
        if (*date >= *due) {
            // No room before the due date: the reminders of the due date take over.
            aCalendar->horaRelease(b.data, aLoan.p_ID());
            aCalendar->save();
            return std::nullopt;
        }
        aCalendar->save();
        booked = *date;
    }
    aLoan.p_Extra(kLembreteEm) = {ShortDateText(booked)};
    return booked;
}

bool CourtesyDue(const TEmprestimo& aLoan, const QDate& aToday) {
    const auto booked = CourtesyDate(aLoan);
    const auto due = DueDate(aLoan);
    // aToday < *due repeats the BookCourtesy rule, so a reminder booked earlier does not go out
    // once the loan is due.
    return booked && *booked == aToday && due && aToday < *due && !CourtesySent(aLoan) &&
           CourtesyDays(aLoan) > 0;
}

QString LoanCaption(const TEmprestimo& aLoan) {
    const bool lent = LentToOther(aLoan);
    // Field 1 of p_OQ is the thing's identification and field 0 of p_Quem the alias. Example:
    // "Furadeira para Zé" for a lent drill.
    return QStringLiteral("%1 %2 %3")
        .arg(aLoan.p_OQ().section(u'\t', 1, 1),
             lent ? QStringLiteral("para") : QStringLiteral("de"),
             aLoan.p_Quem().section(u'\t', 0, 0));
}

std::optional<QString> FirstReminderSentId(const TEmprestimo& aLoan) {
    const QStringList v = aLoan.p_Extra(kPrimeiraCobranca);
    // A stored value that is blank after trimming counts as none, so a later id can still be
    // recorded.
    if (v.isEmpty() || v.first().trimmed().isEmpty()) return std::nullopt;
    return v.first().trimmed();
}

bool RecordFirstReminderId(TEmprestimo& aLoan, const QString& aMessageId) {
    // An existing id is never overwritten, and an empty id is refused.
    if (FirstReminderSentId(aLoan) || aMessageId.isEmpty()) return false;
    aLoan.p_Extra(kPrimeiraCobranca) = {aMessageId};
    return true;
}

void RecordCourtesySent(TEmprestimo& aLoan, const QDateTime& aWhen) {
    // CourtesySent only checks that this list is not empty. The "date time" form lets
    // CourtesySentAt read the moment back.
    aLoan.p_Extra(kLembreteEnviado) = {ShortDateText(aWhen.date()) + u' ' +
                                       LongTimeText(aWhen.time())};
}

}  // namespace quillo
