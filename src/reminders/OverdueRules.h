// The overdue service's rules that need no mail and no window: reminder days of open-ended
// loans, the schedule of send times, the session control document and the recalculation of
// collection dates at the start of a session.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TEmprestimo;
class TEmprestimoManager;
class TIniManager;

namespace quillo {

// Whole days between the registration date aDataCad and aToday are 30, 45, 60 … 3015.
bool IsReminderDay(const QString& aDataCad, const QDate& aToday);
// The latest reminder day of a loan registered on aDataCad that is not after aToday, as a
// date; none before the 30th day (or when the date does not parse).
std::optional<QDate> LatestReminderDay(const QString& aDataCad, const QDate& aToday);

// How long after a scheduled send time the overdue tick keeps running passes.
constexpr int kSendWindowSeconds = 480;

// The schedule of the overdue tick: the send times of the loans seen, each plus one minute,
// each once. The tick runs a pass only while one of them is open (or none is known yet).
class TThreadSchedule {
  public:
    // Adds aTime plus one minute; false (nothing added) when aTime is not a time.
    bool ThreadTimeAdd(const QString& aTime);
    const QStringList& p_ThreadTime() const { return FThreadTime; }
    // t < aNow < t + 480 s for some scheduled t; an empty schedule counts as open.
    bool isOpen(const QTime& aNow) const;

  private:
    QStringList FThreadTime;
};

// The session control document "SessControl.iniEx" of the settings folder: when the last
// session started, ended, was last seen idle, and whether it ended cleanly.
class TSessionControl {
  public:
    explicit TSessionControl(const QString& aFolder);
    ~TSessionControl();
    TSessionControl(const TSessionControl&) = delete;
    TSessionControl& operator=(const TSessionControl&) = delete;

    // The four keys into the fields; a missing or unreadable time reads 01/01/1970 00:00:00.
    void SessionRead();
    // The fields into the document, with "Terminated" = aTerminate, and saves it.
    bool SessionWrite(bool aTerminate);
    // Whether the collection dates must be recalculated at the start of a session: after a
    // crash report, when no session was ever recorded, when the last one did not end
    // cleanly, or when it ended before aNow's day. Call after SessionRead.
    bool NeedsRecalculation(bool aCrashReported, const QDateTime& aNow) const;

  private:
    std::unique_ptr<TIniManager> FSessionControl;

  public:
    QDateTime FSessIni, FSessFim, FSessLastHour;
    bool FSessIniTerminate = false;
};

// Who the times of the overdue tick's schedule are for, in one pass over the loans: by send
// time (hours and minutes), each open loan whose next reminder, today or later, goes then,
// as "thing para|de alias, date" (the date in the user's locale), soonest first.
QHash<QTime, QStringList> LoansBySendTime(const TEmprestimoManager& aLoans, const QDate& aToday);

// One loan: a loan registered or edited with a due moment already gone gets today as a
// collection date (and its next one) at once, so that the next pass reminds it instead of
// waiting for tomorrow's start. True when it changed; an invalid due date throws.
bool CatchUpPastDue(TEmprestimo& aLoan, const QDateTime& aNow);

// The start-of-session recalculation, the same for every loan: each one whose due date has
// passed (or is today with its send time gone by) and whose last collection date is before
// today gets today as a collection date and its next one scheduled; then the register is
// saved, when any changed. Returns the number of loans changed; errors are logged ("Erro ao
// recalcular: ").
int RecalculateCollections(TEmprestimoManager& aLoans, const QDateTime& aNow);

}  // namespace quillo
