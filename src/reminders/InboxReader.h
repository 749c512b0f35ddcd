// The inbox closes the loop of the reminders: the replies and delivery reports that answer them
// are read from the user's own mailbox (read-only), matched to their loans by the reminders'
// Message-IDs alone, and recorded in each loan's story. A bounce marks the address, a reply
// holds the next automatic reminder. Nothing else of the mailbox is ever stored.
#pragma once

#include "ImapClient.h"
#include "InboxMessage.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

class TEmprestimoManager;

namespace quillo {

class TAddressMarks;

// Where a mailbox was read up to.
struct TInboxMailboxState {
    quint32 validity = 0;
    quint32 last = 0;
};
using TInboxState = QHash<QString, TInboxMailboxState>;

// "Caixa.estado" in the settings folder: the state of each mailbox of one account. A state
// written for another account (host or user changed) reads as none.
class TInboxStateFile {
  public:
    explicit TInboxStateFile(const QString& aSettingsFolder);
    TInboxState read(const TImapAccount& aAccount) const;
    bool write(const TImapAccount& aAccount, const TInboxState& aState) const;
    const QString& fileName() const { return FFileName; }

  private:
    QString FFileName;
};

// A message the reader kept: where it was and what it says.
struct TInboxFound {
    QString mailbox;
    quint32 uid = 0;
    TInboxMessage message;
};

struct TInboxFetch {
    bool ok = false;
    TImapSession::Failure failure = TImapSession::Failure::None;
    QString error;
    QList<TInboxFound> found;
    QStringList notes;  // messages skipped, with why
    TInboxState state;  // where each mailbox is read up to now
};

// Days read again when a mailbox is new to the reader or its UIDVALIDITY changed.
constexpr int kInboxRereadDays = 14;
// The most of a message fetched: a reply or a report is far smaller, an attachment is not read.
constexpr qint64 kInboxMaxMessageBytes = 1024 * 1024;

// Reads the new messages of INBOX and of the spam folder (when the server names one) since
// aFrom, keeping those that answer or report on a reminder. Blocking; safe on any thread.
TInboxFetch FetchInbox(const TImapAccount& aAccount, const TInboxState& aFrom, const QDate& aToday,
                       const std::atomic<bool>* aCancel = nullptr);

// What the recording changed.
struct TInboxOutcome {
    int replies = 0;
    int autoReplies = 0;
    int bounces = 0;
    int unmatched = 0;       // answers to no open loan's reminder
    QStringList replyLoans;  // loans with a new reply
    // Each new report: the loan, the address that failed, and the status with the words.
    struct Bounce {
        QString loanID, address, why;
    };
    QList<Bounce> bounced;
    QStringList notes;  // log lines
    bool saveFailed = false;
};

// Records what was found into the loans' collection logs (saved) and the address marks. A
// message recorded before (same Message-ID and kind on the loan) changes nothing. On the
// thread that owns the loans.
TInboxOutcome ApplyInbox(const QList<TInboxFound>& aFound, TEmprestimoManager& aLoans,
                         TAddressMarks& aMarks, const QDateTime& aNow);

// The identifier a message is recorded under: its Message-ID, or for one without, a digest of
// its sender, date and subject.
QString InboxMessageKey(const TInboxMessage& aMessage);

}  // namespace quillo
