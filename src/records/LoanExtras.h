// What a loan keeps beyond its classic keys: the condition and photos at its return, notes
// such as an extension of its term, a promise to return it by a date, and a courtesy
// reminder before its due date.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <optional>

class TEmprestimo;
class TCtrlDataMan;

namespace quillo {

// The extra keys, in the order they are written.
const QStringList& LoanExtraKeys();
// Lines for the loan's description (empty when it has none of them).
QStringList LoanExtraInfo(const TEmprestimo& aLoan);

// The loan comes back at aWhen with an optional note on its condition and photo files.
void RecordReturn(TEmprestimo& aLoan, const QDateTime& aWhen, const QStringList& aNote,
                  const QStringList& aPhotos);
// The return undone: its moment, note, photos and reason dropped.
void ClearReturn(TEmprestimo& aLoan);
// When it came back (the time 00:00 when not kept); none when no return was recorded.
std::optional<QDateTime> ReturnedAt(const TEmprestimo& aLoan);
QStringList ReturnNote(const TEmprestimo& aLoan);
QStringList ReturnPhotos(const TEmprestimo& aLoan);

// The notes kept for the loan, each "dd/MM/yyyy: text"; AddLoanNote adds one for aDay.
QStringList LoanNotes(const TEmprestimo& aLoan);
void AddLoanNote(TEmprestimo& aLoan, const QDate& aDay, const QString& aText);

// Lent to the other person ("Para"), not borrowed from them ("De").
bool LentToOther(const TEmprestimo& aLoan);
// The other person's name, or alias when no name is kept.
QString OtherPersonName(const TEmprestimo& aLoan);
// Its due date; none for an open-ended loan or a date that cannot be read.
std::optional<QDate> DueDate(const TEmprestimo& aLoan);

// The return was no return: the loan had been registered by mistake. The history leaves such
// returns out unless asked.
void MarkReturnedByMistake(TEmprestimo& aLoan);
bool ReturnedByMistake(const TEmprestimo& aLoan);
// A loan that left the open loans gives back the quota slots it still held: its collection
// dates after aToday, today's when nothing went out today, its courtesy reminder not sent.
// True when the calendar changed (not saved).
bool ReleaseBookings(const TEmprestimo& aLoan, const QDate& aToday, TCtrlDataMan& aCalendar);

// A new due date: the term becomes that date, collection dates after aToday are dropped and
// one is booked again from the new date through the calendar (saved), and a note
// "Prazo prorrogado de <old> para <new>" is kept for aToday. Returns the note.
QString ExtendLoan(TEmprestimo& aLoan, const QDate& aNewDue, const QDate& aToday,
                   TCtrlDataMan* aCalendar);

// The other person promised to return the thing by aPromised: collection dates after
// aToday are dropped and the next one is booked from the promised date (calendar saved).
// Returns the line recorded with the call.
QString PromiseReturn(TEmprestimo& aLoan, const QDate& aPromised, const QDate& aToday,
                      TCtrlDataMan* aCalendar);
// A loan as the user says it: "Furadeira para Zé" (lent) or "Furadeira de Zé" (borrowed),
// the thing's identification and the other person's alias.
QString LoanCaption(const TEmprestimo& aLoan);
// The Message-ID of the mail that carried the loan's first collection reminder (one of its
// own or a digest), which its later reminders reply to; none when not recorded.
std::optional<QString> FirstReminderSentId(const TEmprestimo& aLoan);
// Keeps the first one only; true when it was recorded now.
bool RecordFirstReminderId(TEmprestimo& aLoan, const QString& aMessageId);
// The promised date when one is on record.
std::optional<QDate> PromisedDate(const TEmprestimo& aLoan);
// True while a promise holds reminders back: aToday is before the promised date.
bool PromiseHolds(const TEmprestimo& aLoan, const QDate& aToday);
// True when a collection date after aToday is already booked.
bool HasLaterCollection(const TEmprestimo& aLoan, const QDate& aToday);
// Adds a collection date in its place among the others (the last one stays the latest, which
// the next scheduling follows); false when the loan has it already or it is not a date.
bool AddCollectionDate(TEmprestimo& aLoan, const QString& aDate);

// "Lembrar N dias antes do vencimento": 0 (off), 1 or 2.
int CourtesyDays(const TEmprestimo& aLoan);
void SetCourtesyDays(TEmprestimo& aLoan, int aDays);
// The date a courtesy reminder is booked for, when one is.
std::optional<QDate> CourtesyDate(const TEmprestimo& aLoan);
bool CourtesySent(const TEmprestimo& aLoan);
// When the server took it, if it did.
std::optional<QDateTime> CourtesySentAt(const TEmprestimo& aLoan);
// Books the courtesy reminder of a loan with a due date through the calendar (saved): the
// option's days before the due date, at the loan's send time, never on or after the due date
// nor before aToday. A booking not yet sent for another date is given back first; a loan
// without the option or a due date keeps none. Returns the date booked.
std::optional<QDate> BookCourtesy(TEmprestimo& aLoan, const QDate& aToday, TCtrlDataMan* aCalendar);
// Its courtesy reminder is booked for aToday, not yet sent, and the loan is not yet due.
bool CourtesyDue(const TEmprestimo& aLoan, const QDate& aToday);
// The server accepted the courtesy reminder at aWhen: it is never sent again.
void RecordCourtesySent(TEmprestimo& aLoan, const QDateTime& aWhen);

}  // namespace quillo
