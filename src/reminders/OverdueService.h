// The overdue service: the pass over the loans that asks the reminder planner, on the window
// thread, which reminders go out, hands each mail to a sending worker, saves what the planning
// changed and applies the server's answer when it comes back, so the window never waits for a
// mail server.
#pragma once

#include "OverdueRules.h"
#include "ReminderPlanner.h"
#include "SmtpClient.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTime>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillo {
class TSendPause;
}

class QThread;
class QTimer;
class TCtrlDataMan;
class TSMTPConfig;
class TEmprestimo;
class TEmprestimoManager;

// A reminder the server did not take: for the "Falhas de envio" list.
struct TSendFailure {
    QString loanID;
    QString address;
    QDateTime when;
    QString reason;  // curl's, in the sending's words
};

class TOverdueService : public QObject {
    Q_OBJECT
  public:
    TOverdueService(TEmprestimoManager& aLoans, TCtrlDataMan& aCalendar,
                    QObject* aParent = nullptr);
    ~TOverdueService() override;

    // The account in force at the moment of each sending (none: not configured).
    using TransportSource = std::function<std::optional<TSmtpTransport>()>;
    // The mail for a loan's reminder: subject, body, sender and recipients as the SMTP
    // window writes them (a plain message when not set).
    using Composer = std::function<TMailMessage(const QString& aSubject, const QStringList& aBody,
                                                const QString& aFrom, const QString& aTo)>;
    void set_p_Transport(TransportSource a) { FTransport = std::move(a); }
    void set_p_Composer(Composer a) { FComposer = std::move(a); }
    // The account and the mails of the SMTP settings, as every program that sends uses them.
    void set_p_Account(TSMTPConfig* aSmtp);
    // The sending itself, on the sending worker (SmtpSend unless replaced): a trial run puts
    // here one that only shows the mail and answers as the server would.
    // aRefused: the recipients the server refused while it took the mail for the others.
    using Sender = std::function<bool(const TSmtpTransport&, const TMailMessage&, QString*,
                                      QStringList* aRefused)>;
    void set_p_Sender(Sender a) { FSender = std::move(a); }
    // Runs after a reminder the server accepted was recorded and saved (tests end the
    // process here to prove that nothing accepted is ever sent twice).
    void set_p_AfterAccepted(std::function<void(const QString& aID)> a) {
        FAfterAccepted = std::move(a);
    }

    // What the inbox taught (bounced addresses, the wait after a reply), read at each pass.
    void set_p_HoldsSource(std::function<quillo::TMailHolds()> a) { FHoldsSource = std::move(a); }
    // The holds of the files in these folders: the address marks of the data folder and the
    // wait of "Caixa.ini".
    void set_p_InboxFolders(const QString& aSettingsFolder, const QString& aDataFolder);

    quillo::TThreadSchedule& schedule() { return FSchedule; }
    void ThreadTimeAdd(const QString& aTime);

    // One overdue pass: every open-ended or overdue loan through ProcessAtrazado. With many
    // loans it decides in slices of the window thread's time (p_SliceMs), letting the event
    // loop run between them; p_ServiceBusy() holds until it is through.
    void RunPass(const QString& aApelido = QStringLiteral("None"));
    int p_SliceMs() const { return FSliceMs; }
    void set_p_SliceMs(int a) { FSliceMs = a; }
    void ProcessAtrazado(const QString& aID);

    // "Lembrar agora": the user's own reminder for an open loan, sent through the same worker
    // and threaded under the loan's reminders. It takes a slot of this hour's and today's
    // quota; with none left it is refused as QuotaFull unless aBeyondQuota. The answer comes
    // as manualSent.
    enum class TManual { Queued, QuotaFull, Busy, Paused, NoLoan };
    TManual SendManual(const QString& aID, const QStringList& aTo, const QString& aSubject,
                       const QStringList& aBody, bool aBeyondQuota = false);

    // A pass is deciding, or reminders of it are still with the server.
    bool p_ServiceBusy() const { return FDeciding || FSending || !FQueue.isEmpty(); }
    bool inFlight(const QString& aID) const { return FInFlight.contains(aID); }
    const QString& p_LastActivity() const { return FLastActivity; }
    // The latest failures of the run (kFailuresKept at most), oldest first.
    const QList<TSendFailure>& failures() const { return FFailures; }
    static constexpr qsizetype kFailuresKept = 200;
    void clearFailures() { FFailures.clear(); }

    // Three authentication failures in a row stop automatic sending until the settings
    // change or the user resumes it.
    bool p_Paused() const { return FPaused; }
    // Keeps the count and the pause in the settings folder aAppFolder, shared with every
    // program that sends from it; each pass starts from what is stored there.
    void set_p_PauseFolder(const QString& aAppFolder);
    void Resume();
    void SettingsChanged() { Resume(); }
    static const QString& PausedText();

    // Waits (running the event loop) until no reminder is queued or with the server; false
    // when aTimeoutMs passed first. For the shutdown and tests.
    bool waitIdle(int aTimeoutMs);
    // The program is closing: no pass runs and nothing more is sent from now on. Reminders
    // still queued stay unmarked (the next start sends them); the one with the server gets its
    // answer, up to aTimeoutMs, and is recorded when accepted. False when the wait ran out and
    // the sending was abandoned.
    bool Stop(int aTimeoutMs);
    bool p_Stopped() const { return FStopped; }

  Q_SIGNALS:
    void activity(const QString& aText);  // LastActivity changed
    void scheduleChanged(const QStringList& aTimes);
    void overdueSeen(const QString& aID);    // a loan with a due rule is due today
    void openEndedSeen(const QString& aID);  // first time this run
    void reminderSent(const QString& aID);
    void sendFailed(const TSendFailure& aFailure);
    void pausedChanged(bool aPaused);
    // The server's answer to a "Lembrar agora" (aError empty when it took the mail).
    void manualSent(const QString& aID, bool aOk, const QString& aError);
    // The last reminder of a pass came back: how many went out, which failed.
    void passFinished(int aSent, const QList<TSendFailure>& aFailed);

  private:
    struct Job {
        QList<quillo::TReminderItem> items;
        QString holder;  // the loan whose quota slot the mail takes
        TMailMessage mail;
        bool manual = false;
    };
    void setActivity(const QString& aText);
    // Takes the count and the pause the settings folder holds now.
    void readPause();
    void setPaused(bool aPaused);
    void authFailed();
    void decideSlice();
    void addPending(const quillo::TDueReminder& aDue);
    // The reminders found due go out: one mail per person when digests are on.
    void flushPending();
    // The same, a group after another, until aSlice ran p_SliceMs (none: to the end); false
    // while groups remain. Reminders found while it runs are taken at its end.
    bool flushSlice(const QElapsedTimer* aSlice);
    void flushGroup(const QList<quillo::TDueReminder>& aMembers);
    // Saves the registers the planning changed, adds its send times to the schedule and logs
    // its notes.
    void applyEffects();
    // The mail as the account writes it (a plain one without an account's composer).
    TMailMessage compose(const QString& aSubject, const QStringList& aBody, const QString& aFrom,
                         const QString& aTo) const;
    void queueJob(const quillo::TPlannedMail& aMail);
    void sendNext();
    void onSent(const Job& aJob, bool aOk, const QString& aError, const QStringList& aRefused = {});
    // Marks one reminder of an accepted mail; true when the loans register changed.
    bool recordAccepted(const quillo::TReminderItem& aItem, const Job& aJob);
    // The mail as it went (or not) in the loan's collection log, saved.
    void recordContact(TEmprestimo& aLoan, const quillo::TReminderItem& aItem, const Job& aJob,
                       bool aOk, const QString& aWhy);
    void finishPassIfDone();
    // The loans accepted mails changed are in the register's journal: the register is saved
    // once, when the pass is done.
    void saveJournaledLoans();
    void rememberFailure(const TSendFailure& aFailure);

    TEmprestimoManager& FLoans;
    TCtrlDataMan& FCalendar;
    TransportSource FTransport;
    std::function<QString()> FTransportProblem;
    Composer FComposer;
    Sender FSender;
    std::function<void(const QString&)> FAfterAccepted;
    std::function<quillo::TMailHolds()> FHoldsSource;
    quillo::TThreadSchedule FSchedule;
    QString FLastActivity = QStringLiteral("Sem mensagens...");
    bool FDeciding = false;
    int FSliceMs = 40;
    QStringList FPassDue;  // the loans the pass deciding now goes through
    qsizetype FPassNext = 0;
    bool FCalendarChanged = false;
    bool FSending = false;
    bool FLoansUnsaved = false;  // accepted mails changed loans that are only in the journal yet
    QList<Job> FQueue;
    QSet<QString> FInFlight;
    quillo::TReminderPlanner FPlanner;
    // Reminders found due in this pass, by person (sender and addresses), in order.
    QList<QPair<QString, QList<quillo::TDueReminder>>> FPending;
    // The groups being sent out and the next of them.
    QList<QPair<QString, QList<quillo::TDueReminder>>> FFlushing;
    qsizetype FFlushNext = 0;
    QSet<QString> FOpenEndedSeen;
    QList<TSendFailure> FFailures;
    QList<TSendFailure> FPassFailures;
    int FPassSent = 0;
    int FAuthFailures = 0;
    bool FPaused = false;
    std::unique_ptr<quillo::TSendPause> FPauseStore;
    bool FStopped = false;
    QTimer* FNextSlice = nullptr;
    QThread* FWorker = nullptr;
    std::shared_ptr<std::atomic<bool>> FCancel = std::make_shared<std::atomic<bool>>(false);
    QObject* FWorkerContext = nullptr;
};
