/*
 * Sends the overdue reminders of the loan register by mail. A pass (RunPass) lists the due loans
 * through findAtrazados, then decideSlice works through them in time slices on the window's
 * thread. ProcessAtrazado asks the planner about each loan and gathers due reminders, grouped by
 * person, in FPending; flushSlice turns the groups into planned mails, and queueJob feeds a queue
 * sent one job at a time on the FWorker thread. Each result returns to this thread in onSent,
 * which records the contact, journals accepted reminders and counts refused logins toward the
 * TSendPause pause. FInFlight keeps a loan from having two reminders under way.
 */
#include "OverdueService.h"

#include "AddressMarks.h"
#include "InboxSettings.h"

#include "BackgroundWriter.h"

#include "Clock.h"
#include "CollectionLog.h"
#include "Exceptions.h"
#include "LoanContacts.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailSettings.h"
#include "ReminderMail.h"
#include "ReminderSettings.h"
#include "ReminderText.h"
#include "SendPause.h"
#include "SmtpSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <utility>

using quillo::CollectionMailFooter;
using quillo::Exception;
using quillo::ExceptionHandler;
using quillo::MailAddresses;
using quillo::SmtpSend;

namespace {
QString Stamp() {
    return quillo::DateTimeText(quillo::Now());
}

// curl's code for a refused login, as the sending words it.
bool IsAuthFailure(const QString& aError) {
    // Any error text with "(67)" counts, so refused logins are told apart only by the wording the
    // sending gives them.
    return aError.contains(QLatin1String("(67)"));
}

}  // namespace

// One shared text serves the activity line and the log lines of a pause.
const QString& TOverdueService::PausedText() {
    static const QString text =
        QStringLiteral("Envio automático pausado: verifique a senha do e-mail");
    return text;
}

TOverdueService::TOverdueService(TEmprestimoManager& aLoans, TCtrlDataMan& aCalendar,
                                 QObject* aParent)
    : QObject(aParent), FLoans(aLoans), FCalendar(aCalendar), FPlanner(aLoans, aCalendar) {
    // The next slice waits behind the window's timers: a posted call would run before them
    // while the replies of the sending keep posting events too.
    FNextSlice = new QTimer(this);
    FNextSlice->setSingleShot(true);
    FNextSlice->setInterval(0);
    connect(FNextSlice, &QTimer::timeout, this, &TOverdueService::decideSlice);
    // Every blocking SMTP send runs on this thread. FWorkerContext lives there, so calls queued to
    // it run there too, and it is deleted when the thread finishes.
    FWorker = new QThread();
    FWorker->setObjectName(QStringLiteral("OverdueSender"));
    FWorkerContext = new QObject();
    FWorkerContext->moveToThread(FWorker);
    connect(FWorker, &QThread::finished, FWorkerContext, &QObject::deleteLater);
    FWorker->start();
}

TOverdueService::~TOverdueService() {
    // The flag goes first, so a send under way returns without posting onSent to an object being
    // destroyed. quit then lets the thread end once that send has returned.
    FCancel->store(true);
    FWorker->quit();
    FWorker->wait();
    delete FWorker;
    // The registers may already be gone: the pass leaves no handler installed on them.
}

void TOverdueService::set_p_Account(TSMTPConfig* aSmtp) {
    if (!aSmtp) return;
    // Through the QPointer, a deleted TSMTPConfig makes the closures report no account instead of
    // touching freed memory. A null aSmtp leaves any earlier closures in place.
    QPointer<TSMTPConfig> smtp(aSmtp);
    FTransport = [smtp]() -> std::optional<TSmtpTransport> {
        // Settings without an account send nothing: never a default server in their place.
        if (!smtp || !smtp->accountProblem().isEmpty()) return std::nullopt;
        // Without its password the login would be refused, and refusals pause the sending.
        if (smtp->transport().login && !smtp->loadPassword()) return std::nullopt;
        return smtp->transport();
    };
    // The account's problem is reported before the password's, matching the order in which
    // FTransport refuses.
    FTransportProblem = [smtp] {
        if (!smtp) return QStringLiteral("Servidor SMTP não configurado");
        const QString problem = smtp->accountProblem();
        return problem.isEmpty() ? smtp->passwordProblem() : problem;
    };
    // The same priority 0 and delivery confirmation as compose's fallback.
    FComposer = [smtp](const QString& aSubject, const QStringList& aBody, const QString& aFrom,
                       const QString& aTo) {
        if (!smtp) return TMailMessage{};
        return smtp->ComposeSendMail(aSubject, aBody, aFrom, aTo, QString(), QString(), 0, true,
                                     nullptr);
    };
}

void TOverdueService::setActivity(const QString& aText) {
    FLastActivity = aText;
    Q_EMIT activity(aText);
}

void TOverdueService::ThreadTimeAdd(const QString& aTime) {
    // The throw reaches ProcessAtrazado's handler, which logs it for that loan.
    if (!FSchedule.ThreadTimeAdd(aTime))
        throw Exception(QStringLiteral("hora de envio inválida \"%1\"").arg(aTime));
    Q_EMIT scheduleChanged(FSchedule.p_ThreadTime());
}

// The pause is read at once so FPaused matches the file before the first pass.
void TOverdueService::set_p_PauseFolder(const QString& aAppFolder) {
    FPauseStore = std::make_unique<quillo::TSendPause>(aAppFolder);
    readPause();
}

void TOverdueService::setPaused(bool aPaused) {
    if (FPaused == aPaused) return;
    FPaused = aPaused;
    if (aPaused) setActivity(PausedText());
    Q_EMIT pausedChanged(aPaused);
}

// Without a store the in-memory count and pause stand. Otherwise FAuthFailures and FPaused follow
// the file, which another program may have changed.
void TOverdueService::readPause() {
    if (!FPauseStore) return;
    const quillo::TSendPauseState state = FPauseStore->read();
    if (state.settingsChanged) {
        FPauseStore->clear();
        if (FPaused)
            ExceptionHandler().set_iLogString(
                QStringLiteral("Envio automático retomado: SMTPConfig.ini mudou desde a pausa"));
    }
    FAuthFailures = state.failures;
    setPaused(state.paused);
}

// Without a store, refusals are counted in memory only. The FPaused check means the pause is
// logged and signalled once, on the refusal that reaches kLimit.
void TOverdueService::authFailed() {
    if (!FPauseStore) {
        ++FAuthFailures;
    } else {
        const quillo::TSendPauseState state = FPauseStore->authFailed();
        FAuthFailures = state.failures;
        if (!state.saved)
            ExceptionHandler().set_iLogString(
                QStringLiteral("Falhas de login do e-mail não gravadas em ") +
                FPauseStore->fileName());
    }
    if (FAuthFailures < quillo::TSendPause::kLimit || FPaused) return;
    ExceptionHandler().set_iLogString(
        PausedText() +
        QStringLiteral(" (%1 logins recusados pelo servidor em seguida)").arg(FAuthFailures));
    setPaused(true);
}

// The count is reset even if the file could not be removed, so this run resumes sending either
// way.
void TOverdueService::Resume() {
    if (FPauseStore && !FPauseStore->clear())
        ExceptionHandler().set_iLogString(QStringLiteral("Não foi possível apagar ") +
                                          FPauseStore->fileName());
    FAuthFailures = 0;
    if (FPaused) ExceptionHandler().set_iLogString(QStringLiteral("Envio automático retomado"));
    setPaused(false);
}

void TOverdueService::set_p_InboxFolders(const QString& aSettingsFolder,
                                         const QString& aDataFolder) {
    // Read afresh at each pass, so new address marks and inbox settings apply without a restart. A
    // reply holds nothing while inbox reading is off.
    FHoldsSource = [aSettingsFolder, aDataFolder] {
        quillo::TMailHolds holds;
        holds.failing = quillo::TAddressMarks(aDataFolder).failing();
        const quillo::TInboxSettings inbox = quillo::TInboxConfig(aSettingsFolder).read(false);
        holds.waitAfterReply = inbox.enabled ? inbox.waitAfterReply : 0;
        return holds;
    };
}

void TOverdueService::RunPass(const QString& aApelido) {
    // Sends from an earlier pass may still be under way; only the listing and deciding are kept
    // single.
    if (FDeciding || FStopped) return;  // a pass runs its listing once at a time
    // Another program may have paused sending, or the user lifted the pause by changing the
    // settings, since the last pass.
    readPause();
    if (FHoldsSource) FPlanner.set_p_Holds(FHoldsSource());
    FDeciding = true;
    FPassSent = 0;
    FPassFailures.clear();
    QStringList due;
    // The handler is removed right after, so later finds never append to this local list once it
    // is gone.
    FLoans.set_p_onFindAtrazados([&due](const QString& aID) { due << aID; });
    try {
        FLoans.findAtrazados(aApelido);
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("Thread: ") + QString::fromLocal8Bit(e.what()) +
                             QStringLiteral(" at Line: Comando 1 executado");
        setActivity(text);
        ExceptionHandler().set_iLogString(text);
    }
    FLoans.set_p_onFindAtrazados({});
    // Ids rather than loan pointers, because the loans may change between slices.
    FPassDue = due;
    FPassNext = 0;
    decideSlice();
}

void TOverdueService::decideSlice() {
    QElapsedTimer slice;
    slice.start();
    // Each slice handles at least one loan.
    while (FPassNext < FPassDue.size() && !FStopped) {
        // By identifier: between slices the user may have changed or returned loans.
        ProcessAtrazado(FPassDue.at(FPassNext++));
        // The slice breaks only while loans remain; the last loan's slice goes on to the flush.
        if (FPassNext < FPassDue.size() && slice.elapsed() >= FSliceMs) break;
    }
    bool flushed = true;
    if (FPassNext >= FPassDue.size() || FStopped) {
        // What the pass found goes out in slices too: with a thousand loans due, finding
        // their slots and writing their mails takes longer than a window may wait.
        try {
            flushed = flushSlice(&slice);
        } catch (const std::exception& e) {
            const QString text = QStringLiteral("Thread: ") + QString::fromLocal8Bit(e.what()) +
                                 QStringLiteral(" at Line: Comando 1 executado");
            setActivity(text);
            ExceptionHandler().set_iLogString(text);
            FFlushing.clear();
        }
    }
    // The zero-interval timer runs the next slice after the window's pending timers and events.
    if ((FPassNext < FPassDue.size() || !flushed) && !FStopped) {
        FNextSlice->start();
        return;
    }
    // The slots the pass booked, in one write.
    if (FCalendarChanged) {
        FCalendarChanged = false;
        FCalendar.save();
    }
    // passFinished may still wait: finishPassIfDone emits it only once the last send has returned.
    FPending.clear();
    FFlushing.clear();
    FPassDue.clear();
    FDeciding = false;
    finishPassIfDone();
}

// findByID also makes the loan current, which p_EmprestimoAtu then reads; a loan gone since the
// listing is skipped.
void TOverdueService::ProcessAtrazado(const QString& aID) {
    try {
        if (FLoans.findByID(aID) < 0) return;
        TEmprestimo& loan = *FLoans.p_EmprestimoAtu();
        ThreadTimeAdd(loan.p_CobraHoraEnvio());
        const quillo::TLoanFinding found = FPlanner.Consider(loan, quillo::Now());
        if (found.overdue) Q_EMIT overdueSeen(aID);
        // openEndedSeen fires once per loan for the life of the service, not at every pass.
        if (found.openEnded && !FOpenEndedSeen.contains(aID)) {
            FOpenEndedSeen.insert(aID);
            Q_EMIT openEndedSeen(aID);
        }
        if (!found.activity.isEmpty()) setActivity(found.activity);
        if (found.due) addPending(*found.due);
        // The planner's effects are applied per loan, so any register change it made is saved
        // before the next loan.
        applyEffects();
        // Called alone, outside a pass: what it found goes out now.
        if (!FDeciding) flushPending();
    } catch (const Exception& e) {
        ExceptionHandler().set_iLogString(QStringLiteral("Erro na Thread Atrazados ") +
                                          e.message());
    } catch (const std::exception& e) {
        ExceptionHandler().set_iLogString(QStringLiteral("Erro na Thread Atrazados ") +
                                          QString::fromLocal8Bit(e.what()));
    }
}

void TOverdueService::applyEffects() {
    const quillo::TPlanEffects effects = FPlanner.TakeEffects();
    bool scheduled = false;
    for (const QString& time : effects.sendTimes)
        scheduled = FSchedule.ThreadTimeAdd(time) || scheduled;
    if (scheduled) Q_EMIT scheduleChanged(FSchedule.p_ThreadTime());
    for (const QString& note : effects.notes) ExceptionHandler().set_iLogString(note);
    if (effects.loansChanged) {
        // A collection date and its slot belong together on disk.
        if (effects.calendarChanged || FCalendarChanged) {
            FCalendarChanged = false;
            FCalendar.save();
        }
        FLoans.save();
    } else if (effects.calendarChanged) {
        FCalendarChanged = true;  // the slots a pass booked go in one write at its end
    }
}

// Groups are kept in the order their person was first seen, and a loan appears once in its group.
// Loans whose person key is empty get no reminder.
void TOverdueService::addPending(const quillo::TDueReminder& aDue) {
    // One reminder of a loan at a time; none once the program is closing.
    if (FStopped || FInFlight.contains(aDue.id)) return;
    if (FLoans.findByID(aDue.id) < 0) return;
    const QString key = quillo::TReminderPlanner::PersonOf(*FLoans.p_EmprestimoAtu());
    if (key.isEmpty()) return;
    for (auto& group : FPending)
        if (group.first == key) {
            for (const quillo::TDueReminder& p : std::as_const(group.second))
                if (p.id == aDue.id) return;
            group.second << aDue;
            return;
        }
    FPending << qMakePair(key, QList<quillo::TDueReminder>{aDue});
}

void TOverdueService::flushPending() {
    flushSlice(nullptr);
}

// Returns true when nothing is left, and false when the slice ran out with groups left to flush.
// With no timer, as from flushPending, it runs to the end. Each call handles at least one group.
bool TOverdueService::flushSlice(const QElapsedTimer* aSlice) {
    while (true) {
        if (FFlushNext >= FFlushing.size()) {
            FFlushing.clear();
            FFlushNext = 0;
            if (FPending.isEmpty()) return true;
            FFlushing = std::exchange(FPending, {});
            // A pause drops the whole batch, counting its reminders in the log; the next pass
            // finds those loans due again.
            if (FPaused) {
                int count = 0;
                for (const auto& group : std::as_const(FFlushing))
                    count += int(group.second.size());
                FFlushing.clear();
                setActivity(PausedText());
                ExceptionHandler().set_iLogString(
                    PausedText() +
                    QStringLiteral(": %1 lembrete(s) não enviado(s) nesta passagem").arg(count));
                return true;
            }
        }
        while (FFlushNext < FFlushing.size()) {
            // Taken out first: a group that throws is not tried again.
            const QList<quillo::TDueReminder> members = FFlushing.at(FFlushNext++).second;
            flushGroup(members);
            if (aSlice && aSlice->elapsed() >= FSliceMs && FFlushNext < FFlushing.size())
                return false;
        }
    }
}

// A group is planned together, so one person's loans can share one mail.
void TOverdueService::flushGroup(const QList<quillo::TDueReminder>& aMembers) {
    // Paused or closing between two slices: the rest stays for a later pass.
    if (FStopped || FPaused) return;
    const QList<quillo::TPlannedMail> mails =
        FPlanner.Plan(aMembers, quillo::Now(), quillo::Reminders().digest);
    applyEffects();
    for (const quillo::TPlannedMail& mail : mails) queueJob(mail);
}

// Without account settings, the mail is built from the fields alone, with the same priority and
// confirmation as ComposeSendMail is given.
TMailMessage TOverdueService::compose(const QString& aSubject, const QStringList& aBody,
                                      const QString& aFrom, const QString& aTo) const {
    if (FComposer) return FComposer(aSubject, aBody, aFrom, aTo);
    TMailMessage mail;
    mail.subject = aSubject;
    mail.body = aBody;
    mail.from = aFrom;
    mail.to = aTo;
    mail.priority = 0;
    mail.confirm = true;
    return mail;
}

void TOverdueService::queueJob(const quillo::TPlannedMail& aMail) {
    Job job;
    job.items = aMail.items;
    job.holder = aMail.holder;
    job.mail = compose(aMail.subject, aMail.body, aMail.from, aMail.to);
    job.mail.messageId = aMail.messageId;
    job.mail.inReplyTo = aMail.inReplyTo;
    job.mail.references = aMail.references;
    // From here until onSent, addPending and SendManual skip these loans.
    for (const quillo::TReminderItem& item : std::as_const(job.items)) FInFlight.insert(item.id);
    FQueue << job;
    if (!FSending) sendNext();
}

void TOverdueService::sendNext() {
    if (FQueue.isEmpty()) return;
    // Paused or stopped: the queue is dropped and its loans freed, so a later pass can take them
    // again.
    if (FPaused || FStopped) {
        for (const Job& job : std::as_const(FQueue))
            for (const quillo::TReminderItem& item : job.items) FInFlight.remove(item.id);
        FQueue.clear();
        return;
    }
    const Job job = FQueue.takeFirst();
    const std::optional<TSmtpTransport> transport =
        FTransport ? FTransport() : std::optional<TSmtpTransport>();
    FSending = true;
    // A missing transport fails through onSent like any refused send. The call is queued, so it
    // runs after FSending is set and sendNext has returned.
    if (!transport) {
        QString why = FTransportProblem ? FTransportProblem() : QString();
        if (why.isEmpty()) why = QStringLiteral("Servidor SMTP não configurado");
        QMetaObject::invokeMethod(
            this, [this, job, why] { onSent(job, false, why); }, Qt::QueuedConnection);
        return;
    }
    auto cancel = FCancel;
    QMetaObject::invokeMethod(
        FWorkerContext, [this, job, t = *transport, cancel, sender = FSender] {
            QString error;
            QStringList refused;
            // FSender, when set, sends in place of SmtpSend.
            const bool ok = sender ? sender(t, job.mail, &error, &refused)
                                   : SmtpSend(t, job.mail, &error, cancel.get(), &refused);
            if (cancel->load()) return;  // the service is going away
            QMetaObject::invokeMethod(
                this, [this, job, ok, error, refused] { onSent(job, ok, error, refused); },
                Qt::QueuedConnection);
        });
}

// Example: with the server down, passes at 09:01 and 09:05 fail the same way to the same address.
// Only the first goes into that day's collection entry; both are logged.
void TOverdueService::recordContact(TEmprestimo& aLoan, const quillo::TReminderItem& aItem,
                                    const Job& aJob, bool aOk, const QString& aWhy) {
    quillo::TContact c;
    c.when = quillo::Now();
    c.kind = quillo::TContact::Kind::Mail;
    c.origin = aJob.manual      ? quillo::TContact::Origin::Manual
               : aItem.courtesy ? quillo::TContact::Origin::Courtesy
                                : quillo::TContact::Origin::Automatic;
    aLoan.CobraCreate();
    // CobraCreate comes before ReminderStage reads the loan's collection log. A courtesy reminder
    // counts as stage 0.
    c.number = aItem.courtesy ? 0 : quillo::ReminderStage(aLoan);
    c.accepted = aOk;
    c.why = aWhy;
    c.to = aJob.mail.to;
    c.subject = aJob.mail.subject;
    c.messageId = aJob.mail.messageId;
    c.text = aJob.mail.body;
    if (!aOk) {
        // A server down all day fails the same way at every pass: the loan's story keeps the
        // first of such a run (the log has them all).
        TCobrancaManager& log = *aLoan.p_CobrancaManager();
        if (log.CobrancaFind(quillo::ShortDateText(c.when.date())) >= 0) {
            const auto day = quillo::ContactsOf(*log.p_CobrancaAtu());
            if (!day.empty() && !day.back().accepted && day.back().origin == c.origin &&
                day.back().why == c.why && day.back().to == c.to)
                return;
        }
    }
    quillo::RecordContact(aLoan, c);
}

// The checks go in order: busy or stopped, then paused, then the loan missing, then the quota. A
// slot is booked at the current time. When the calendar is full, aBeyondQuota sends anyway and
// logs it; without it, QuotaFull is returned and nothing is queued.
TOverdueService::TManual TOverdueService::SendManual(const QString& aID, const QStringList& aTo,
                                                     const QString& aSubject,
                                                     const QStringList& aBody, bool aBeyondQuota) {
    if (FStopped || FInFlight.contains(aID)) return TManual::Busy;
    readPause();
    if (FPaused) return TManual::Paused;
    if (FLoans.findByID(aID) < 0) return TManual::NoLoan;
    TEmprestimo& loan = *FLoans.p_EmprestimoAtu();
    const QDateTime now = quillo::Now();
    const QString today = quillo::ShortDateText(now.date());
    if (FCalendar.horaAdd(today, quillo::LongTimeText(now.time()), aID) >= 0) {
        FCalendar.save();
    } else {
        if (!aBeyondQuota) return TManual::QuotaFull;
        ExceptionHandler().set_iLogString(
            QStringLiteral("Lembrete manual de %1 enviado além da cota de e-mails").arg(aID));
    }
    Job job;
    job.manual = true;
    job.holder = aID;
    job.items << quillo::TReminderItem{aID, today, false};
    const QString from = loan.p_MyMail();
    const QString to = aTo.join(QStringLiteral(", "));
    job.mail = compose(aSubject, aBody, from, to);
    // A manual reminder of the same day gets an identifier of its own: its time is in it.
    job.mail.messageId = quillo::ReminderMessageId(
        aID, now.date(), QStringLiteral("manual") + now.time().toString(QStringLiteral("HHmmss")),
        from);
    loan.CobraCreate();
    // When a first reminder id is recorded, the manual one is threaded under it like the automatic
    // ones.
    if (const auto root = quillo::FirstReminderId(loan, from)) {
        job.mail.inReplyTo = *root;
        job.mail.references << *root;
    }
    FInFlight.insert(aID);
    setActivity(QStringLiteral("Enviando lembrete manual para ") + to);
    FQueue << job;
    if (!FSending) sendNext();
    return TManual::Queued;
}

// Returns whether the loan changed in the register and must be journaled. A courtesy reminder
// always counts as changed.
bool TOverdueService::recordAccepted(const quillo::TReminderItem& aItem, const Job& aJob) {
    const QString& aHolder = aJob.holder;
    const QString& aMessageId = aJob.mail.messageId;
    if (FLoans.findByID(aItem.id) < 0) return false;
    TEmprestimo& loan = *FLoans.p_EmprestimoAtu();
    recordContact(loan, aItem, aJob, true, QString());
    // Example: a mail for loans A, B and C held by A used A's slot, so B's and C's bookings for
    // their dates are freed.
    if (aItem.id != aHolder) {
        // The mail took one slot, the holder's: the others' bookings of today are given back.
        if (FCalendar.horaRelease(aItem.date, aItem.id)) FCalendar.save();
    }
    if (aItem.courtesy) {
        if (!loan.CobraSave())
            ExceptionHandler().set_iLogString(
                QStringLiteral("Cobrança de %1: texto do lembrete não gravado").arg(aItem.id));
        quillo::RecordCourtesySent(loan, quillo::Now());
        ExceptionHandler().set_iLogString(
            QStringLiteral("Lembrete antes do vencimento enviado: %1").arg(aItem.id));
        return true;
    }
    // Its later reminders thread under the mail that really carried this one.
    const bool threaded = quillo::RecordFirstReminderId(loan, aMessageId);
    // The collection date it was for (a catch-up may be for an earlier date than today's).
    TCobrancaManager& log = *loan.p_CobrancaManager();
    log.CobrancaIns(aItem.date);
    log.p_CobrancaAtu()->set_p_EmailEnviado(true);
    log.CobrancaUPD();
    // Recorded before anything else is sent: a crash now repeats nothing accepted.
    if (!loan.CobraSave())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Cobrança de %1: registro do envio não gravado").arg(aItem.id));
    // The next collection date is scheduled only for a dated loan whose latest collection date is
    // not after today. Example: last date today gives a new date through cobrar; last date
    // tomorrow is already scheduled.
    if (loan.p_CobraQuando() == TEmprestimo::Indeterminado() || loan.p_DatasCobranca().isEmpty() ||
        quillo::TextToDate(loan.p_DatasCobranca().last()) > quillo::Today())
        return threaded;
    loan.cobrar();
    return true;
}

void TOverdueService::onSent(const Job& aJob, bool aOk, const QString& aError,
                             const QStringList& aRefused) {
    // FSending is cleared first so the sendNext at the end can start the next job.
    FSending = false;
    for (const quillo::TReminderItem& item : aJob.items) FInFlight.remove(item.id);
    if (aOk) {
        // An accepted send proves the login, so earlier refusals are cleared.
        if (FAuthFailures > 0 && FPauseStore) FPauseStore->clear();
        FAuthFailures = 0;
        ++FPassSent;
        bool changed = false;
        for (const quillo::TReminderItem& item : aJob.items)
            changed = recordAccepted(item, aJob) || changed;
        if (changed) {
            // On disk before anything else happens, so that a crash now never sends it again
            // (a courtesy reminder is recorded in the register alone): in the register's
            // journal, a write the size of these loans. The register itself is saved once, at
            // the end of the pass.
            for (const quillo::TReminderItem& item : aJob.items) FLoans.journalLoan(item.id);
            FLoansUnsaved = true;
        }
        setActivity(QStringLiteral("Email enviado...") + Stamp());
        for (const quillo::TReminderItem& item : aJob.items) Q_EMIT reminderSent(item.id);
        if (aJob.manual)
            for (const quillo::TReminderItem& item : aJob.items)
                Q_EMIT manualSent(item.id, true, QString());
        // The others got it; each address the server refused is a failure of its own.
        for (const QString& refusal : aRefused)
            for (const quillo::TReminderItem& item : aJob.items) {
                const QString address = refusal.section(QStringLiteral(": "), 0, 0);
                const QString reason = refusal.section(QStringLiteral(": "), 1);
                TSendFailure failure{item.id, address, quillo::Now(), reason};
                rememberFailure(failure);
                FPassFailures << failure;
                ExceptionHandler().set_iLogString(
                    QStringLiteral("Cobrança de %1 recusada para %2: %3")
                        .arg(item.id, address, reason));
                Q_EMIT sendFailed(failure);
            }
        // Called once per accepted mail, with its holder.
        if (FAfterAccepted) FAfterAccepted(aJob.holder);
    } else {
        for (const quillo::TReminderItem& item : aJob.items) {
            if (FLoans.findByID(item.id) >= 0) {
                TEmprestimo& loan = *FLoans.p_EmprestimoAtu();
                recordContact(loan, item, aJob, false, aError);
                if (!loan.CobraSave())
                    ExceptionHandler().set_iLogString(
                        QStringLiteral("Cobrança de %1: falha de envio não gravada").arg(item.id));
            }
            if (aJob.manual) Q_EMIT manualSent(item.id, false, aError);
            TSendFailure failure{item.id, aJob.mail.to, quillo::Now(), aError};
            rememberFailure(failure);
            FPassFailures << failure;
            ExceptionHandler().set_iLogString(
                QStringLiteral("Cobrança de %1 não enviada para %2: %3")
                    .arg(item.id, aJob.mail.to, aError));
            Q_EMIT sendFailed(failure);
        }
        // Any other failure resets the count, so only refusals in a row reach the pause.
        if (IsAuthFailure(aError)) {
            authFailed();
        } else {
            if (FAuthFailures > 0 && FPauseStore) FPauseStore->clear();
            FAuthFailures = 0;
        }
    }
    sendNext();
    finishPassIfDone();
}

void TOverdueService::rememberFailure(const TSendFailure& aFailure) {
    FFailures << aFailure;
    // A program left running for months keeps the latest: the log has them all.
    if (FFailures.size() > kFailuresKept) FFailures.remove(0, FFailures.size() - kFailuresKept);
}

void TOverdueService::saveJournaledLoans() {
    // A journal a cut pass left, taken in when the register was read, is saved too.
    if (!FLoansUnsaved && !FLoans.p_JournalPending()) return;
    FLoansUnsaved = false;
    if (!FLoans.save())
        ExceptionHandler().set_iLogString(QStringLiteral(
            "Empréstimos: o registro não foi gravado ao fim da passagem; o diário guarda os "
            "lembretes aceitos"));
}

// Runs after every send and at the end of the deciding, so passFinished fires once, when the last
// of the two is done.
void TOverdueService::finishPassIfDone() {
    if (p_ServiceBusy()) return;
    saveJournaledLoans();
    Q_EMIT passFinished(FPassSent, FPassFailures);
    FPassSent = 0;
    FPassFailures.clear();
}

bool TOverdueService::waitIdle(int aTimeoutMs) {
    QElapsedTimer t;
    t.start();
    // Runs the event loop so the queued onSent calls can arrive and clear the busy state.
    while (p_ServiceBusy()) {
        if (t.elapsed() > aTimeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool TOverdueService::Stop(int aTimeoutMs) {
    // Stopping clears the waiting work and frees its loans; only the send under way is waited for.
    FStopped = true;
    FPending.clear();
    FFlushing.clear();
    FFlushNext = 0;
    for (const Job& job : std::as_const(FQueue))
        for (const quillo::TReminderItem& item : job.items) FInFlight.remove(item.id);
    FQueue.clear();
    if (waitIdle(aTimeoutMs)) {
        saveJournaledLoans();
        return true;
    }
    // The journaled loans are saved even on timeout, and the cancel flag drops the late result, so
    // onSent records nothing after Stop.
    saveJournaledLoans();
    FCancel->store(true);
    ExceptionHandler().set_iLogString(
        QStringLiteral("Encerramento: o servidor de e-mail não respondeu ao último lembrete"));
    return false;
}
