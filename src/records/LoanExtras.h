// What a loan keeps beyond its classic keys: the condition and photos at its return, notes
// such as an extension of its term, and a promise to return it by a date.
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
// The promised date when one is on record.
std::optional<QDate> PromisedDate(const TEmprestimo& aLoan);
// True while a promise holds reminders back: aToday is before the promised date.
bool PromiseHolds(const TEmprestimo& aLoan, const QDate& aToday);
// True when a collection date after aToday is already booked.
bool HasLaterCollection(const TEmprestimo& aLoan, const QDate& aToday);

}  // namespace quillo
