// What to send, to whom, when: the reminders' rules over the registers in memory, apart from
// the sending. The planner reads the loans, their collection logs and the quota calendar and
// books slots in the calendar's memory; it never saves, sends or waits, and keeps nothing between
// calls that the files do not keep. The overdue service (the executor) saves what it changed,
// sends its mails and records the server's answers. QuilloPRJ and quillo-remind both go through
// it.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

class TCtrlDataMan;
class TEmprestimo;
class TEmprestimoManager;

namespace quillo {

// A reminder found due: the loan, whether it is the courtesy one before the due date, and the
// moment of today from which it may go (its send time, or earlier for a catch-up).
struct TDueReminder {
    QString id;
    bool courtesy = false;
    QTime from;
};

// One loan's reminder inside a mail: the collection (or courtesy) date it is for.
struct TReminderItem {
    QString id;
    QString date;
    bool courtesy = false;
};

// A mail decided: what it carries, the loan whose quota slot it takes, its text and its thread
// headers.
struct TPlannedMail {
    QList<TReminderItem> items;
    QString holder;
    QString subject;
    QStringList body;
    QString from;
    QString to;
    QString messageId;
    QString inReplyTo;
    QStringList references;
};

// What the inbox taught: addresses that bounce for good (lower case), left out of automatic
// reminders while the loan has others; and how many days a borrower's reply holds the next
// automatic reminder, so that the user reads it first.
struct TMailHolds {
    QStringList failing;
    int waitAfterReply = 0;
};

// What one loan needs now.
struct TLoanFinding {
    std::optional<TDueReminder> due;
    bool overdue = false;    // a loan with a due rule, due today
    bool openEnded = false;  // an open-ended loan
    QString activity;        // what the dashboard's activity line says of it, if anything
};

// What the planning changed in memory and what the executor should know: it saves the registers
// that changed, runs passes around the new times and writes the notes to the log.
struct TPlanEffects {
    bool calendarChanged = false;
    bool loansChanged = false;
    QStringList sendTimes;
    QStringList notes;
};

class TReminderPlanner {
  public:
    TReminderPlanner(TEmprestimoManager& aLoans, TCtrlDataMan& aCalendar);

    // The reminder aLoan needs at aNow, if any. A loan collected by phone alone gets its next
    // collection date here (the effects say the register changed).
    TLoanFinding Consider(TEmprestimo& aLoan, const QDateTime& aNow);

    // Reminders to one person (the same sender writing to the same addresses) share a mail:
    // the person's key, empty when the loan has no address.
    static QString PersonOf(const TEmprestimo& aLoan);

    // The mails that go now for reminders found due to one person: one carrying them all with
    // digests on, else one each. A member whose slot has not come yet waits for a later pass;
    // none holding a slot books one; inside the quiet hours nothing goes, and a reminder of
    // today that can no longer go today is booked for when they end.
    QList<TPlannedMail> Plan(const QList<TDueReminder>& aMembers, const QDateTime& aNow,
                             bool aDigest);

    // The effects gathered since the last call, handed over once.
    TPlanEffects TakeEffects();

    void set_p_Holds(TMailHolds a) { FHolds = std::move(a); }
    const TMailHolds& p_Holds() const { return FHolds; }
    // The loan's addresses automatic reminders go to: those not failing.
    QStringList Recipients(const TEmprestimo& aLoan) const;

  private:
    // The slot the loan holds today in the calendar: its booking's time, or its own send time
    // when booked in that hour.
    std::optional<QTime> heldSlot(const QString& aID, const QTime& aFrom, const QDate& aToday);
    bool holdsBooking(const QString& aID, const QDate& aDate);
    // A send time inside the quiet hours counts as their end.
    QTime quietEnd(const QTime& aTime) const;
    // The first free slot today from the later of aFrom and aNow, outside the quiet hours.
    std::optional<QTime> bookCatchUp(const QString& aID, const QTime& aFrom, const QDateTime& aNow);
    std::optional<TPlannedMail> planMail(const QList<TDueReminder>& aMembers,
                                         const QDateTime& aNow);
    void deferForQuietHours(const QList<TDueReminder>& aMembers, const QDateTime& aNow);
    std::optional<TPlannedMail> compose(const QList<TReminderItem>& aItems, const QString& aHolder,
                                        const QDate& aToday);
    void addSendTime(const QTime& aTime);

    TEmprestimoManager& FLoans;
    TCtrlDataMan& FCalendar;
    TPlanEffects FEffects;
    TMailHolds FHolds;
};

}  // namespace quillo
