/*
 * Sends automatic email reminders for overdue loans. RunPass has the loan register list the
 * overdue loans and calls ProcessAtrazado for each one. That skips loans already handled today or
 * under a promise, and processDue or processOpenEnded decides whether a reminder is due now,
 * booking a send slot in the daily quota calendar through slotToday. queueReminder adds one mail
 * per loan to FQueue, and sendNext hands one job at a time to SmtpSend on a worker thread. The
 * result returns to onSent on this object's thread, which records the sending, schedules the next
 * date and sends the next job. FInFlight, FQueue and FSending carry the state shared by these
 * steps. Three refused logins in a row pause sending until Resume.
 */
#include "OverdueService.h"

#include "Clock.h"
#include "CollectionLog.h"
#include "Exceptions.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailSettings.h"
#include "ReminderText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>

using quillo::Exception;
using quillo::ExceptionHandler;

namespace {
const QString kSubject = QStringLiteral("Cobrança de emprestimo");

QString Stamp() {
    const QDateTime now = quillo::Now();
    return quillo::ShortDateText(now.date()) + u' ' + quillo::LongTimeText(now.time());
}

// curl's code for a refused login, as the sending words it.
bool IsAuthFailure(const QString& aError) {
    // Matches the "(code)" that SmtpErrorText writes after its words, here curl code 67.
    return aError.contains(QLatin1String("(67)"));
}

// The collection date of a loan's log entry, or none.
std::optional<QDate> LastMailed(const TEmprestimo& aLoan) {
    // Unreadable dates and entries without a sent mail are skipped; the latest date wins.
    std::optional<QDate> last;
    const TCobrancaManager* log = aLoan.p_CobrancaManager();
    if (!log) return last;
    for (const auto& entry : log->cobrancas()) {
        if (!entry->p_EmailEnviado()) continue;
        const auto d = quillo::TextToDate(entry->p_Data());
        if (d && (!last || *d > *last)) last = d;
    }
    return last;
}

}  // namespace

const QString& TOverdueService::PausedText() {
    static const QString text =
        QStringLiteral("Envio automático pausado: verifique a senha do e-mail");
    return text;
}

TOverdueService::TOverdueService(TEmprestimoManager& aLoans, TCtrlDataMan& aCalendar,
                                 QObject* aParent)
    : QObject(aParent), FLoans(aLoans), FCalendar(aCalendar) {
    FWorker = new QThread();
    FWorker->setObjectName(QStringLiteral("OverdueSender"));
    // This object lives on the worker thread. A call posted to it runs SmtpSend there, and it is
    // deleted in that thread when the thread finishes.
    FWorkerContext = new QObject();
    FWorkerContext->moveToThread(FWorker);
    connect(FWorker, &QThread::finished, FWorkerContext, &QObject::deleteLater);
    FWorker->start();
}

TOverdueService::~TOverdueService() {
    // Cancel comes first, so a send still running stops and does not post onSent to an object
    // being destroyed.
    FCancel->store(true);
    FWorker->quit();
    FWorker->wait();
    delete FWorker;
    // The registers may already be gone: the pass leaves no handler installed on them.
}

void TOverdueService::setActivity(const QString& aText) {
    FLastActivity = aText;
    Q_EMIT activity(aText);
}

void TOverdueService::ThreadTimeAdd(const QString& aTime) {
    // Throws on a time the schedule refuses. ProcessAtrazado catches it, so that loan is skipped
    // for this pass.
    if (!FSchedule.ThreadTimeAdd(aTime))
        throw Exception(QStringLiteral("hora de envio inválida \"%1\"").arg(aTime));
    Q_EMIT scheduleChanged(FSchedule.p_ThreadTime());
}

void TOverdueService::Resume() {
    // The refused-login count is cleared even when sending was not paused.
    FAuthFailures = 0;
    if (!FPaused) return;
    FPaused = false;
    Q_EMIT pausedChanged(false);
}

void TOverdueService::RunPass(const QString& aApelido) {
    // FDeciding refuses a pass that starts while another is still listing; FStopped refuses any
    // pass after Stop.
    if (FDeciding || FStopped) return;  // a pass runs its listing once at a time
    FDeciding = true;
    FPassSent = 0;
    FPassFailures.clear();
    // The callback is installed only for this listing and removed after it, so no handler is left
    // pointing at this object.
    FLoans.set_p_onFindAtrazados([this](const QString& aID) { ProcessAtrazado(aID); });
    try {
        FLoans.findAtrazados(aApelido);
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("Thread: ") + QString::fromLocal8Bit(e.what()) +
                             QStringLiteral(" at Line: Comando 1 executado");
        setActivity(text);
        ExceptionHandler().set_iLogString(text);
    }
    FLoans.set_p_onFindAtrazados({});
    FDeciding = false;
    // A pass that queued nothing finishes here; one that queued mail finishes in onSent.
    finishPassIfDone();
}

void TOverdueService::ProcessAtrazado(const QString& aID) {
    try {
        // The listed ID may no longer exist. findByID also makes the loan current, which the next
        // line reads.
        if (FLoans.findByID(aID) < 0) return;
        TEmprestimo& loan = *FLoans.p_EmprestimoAtu();
        ThreadTimeAdd(loan.p_CobraHoraEnvio());
        const QString today = quillo::ShortDateText(quillo::Today());
        loan.CobraCreate();
        TCobrancaManager& log = *loan.p_CobrancaManager();
        // If today's entry already has a sent mail or a registered call, the loan is done for
        // today.
        if (log.CobrancaFind(today) >= 0 &&
            (log.p_CobrancaAtu()->p_EmailEnviado() || log.p_CobrancaAtu()->p_FonemaRegistrado())) {
            setActivity(QStringLiteral("Lista de cobranças verificada...") + Stamp());
            return;
        }
        // The other person promised to return it by a date: nothing automatic until then.
        if (quillo::PromiseHolds(loan, quillo::Today())) return;
        if (loan.p_CobraQuando() == TEmprestimo::Indeterminado())
            processOpenEnded(loan);
        else
            processDue(loan);
    } catch (const Exception& e) {
        ExceptionHandler().set_iLogString(QStringLiteral("Erro na Thread Atrazados ") +
                                          e.message());
    } catch (const std::exception& e) {
        ExceptionHandler().set_iLogString(QStringLiteral("Erro na Thread Atrazados ") +
                                          QString::fromLocal8Bit(e.what()));
    }
}

void TOverdueService::processDue(TEmprestimo& aLoan) {
    Q_EMIT overdueSeen(aLoan.p_ID());
    const QDate today = quillo::Today();
    const QString todayText = quillo::ShortDateText(today);
    const auto due = quillo::TextToDate(aLoan.p_DataAtrazo());
    // Nothing is sent before the due date, on a day that is not among the loan's collection dates,
    // or with automatic collection off.
    if (!due || *due > today || !aLoan.p_DatasCobranca().contains(todayText) ||
        !aLoan.p_CobraAuto())
        return;
    if (aLoan.p_CobraEmail()) {
        // Sent at the first pass once its time has come, also when the program was closed
        // at that time; the result of the sending schedules the next date.
        const auto sendTime = quillo::TextToTime(aLoan.p_CobraHoraEnvio());
        if (!sendTime || quillo::Now().time() < *sendTime) return;
        // Both the send hour and the booked slot must have passed, so a later slot given by the
        // quota delays the mail.
        const auto slot = slotToday(aLoan, *sendTime);
        if (!slot || quillo::Now().time() < *slot) return;
        queueReminder(aLoan);
        return;
    }
    // Collected by phone only: the next date is scheduled once.
    if (quillo::TextToDate(aLoan.p_DatasCobranca().last()) <= today) {
        aLoan.cobrar();
        FLoans.save();
    }
}

void TOverdueService::processOpenEnded(TEmprestimo& aLoan) {
    // openEndedSeen is emitted once per loan for the life of the service.
    if (!FOpenEndedSeen.contains(aLoan.p_ID())) {
        FOpenEndedSeen.insert(aLoan.p_ID());
        Q_EMIT openEndedSeen(aLoan.p_ID());
    }
    const QDate today = quillo::Today();
    // One reminder for the latest reminder day that passed since the last one sent.
    const auto reminderDay = quillo::LatestReminderDay(aLoan.p_DataCad(), today);
    if (!reminderDay) return;
    const auto mailed = LastMailed(aLoan);
    // Example: the reminder day is the 15th. If the last mail went on the 10th, a reminder is
    // sent; if it went on the 15th, that day is already covered.
    if (mailed && *mailed >= *reminderDay) return;
    const auto sendTime = quillo::TextToTime(aLoan.p_CobraHoraEnvio());
    // On the reminder day itself the mail waits for the send time; a reminder day already past may
    // go at any hour today.
    const QTime from = sendTime && *reminderDay == today ? *sendTime : QTime(0, 0);
    if (quillo::Now().time() < from) return;
    const auto slot = slotToday(aLoan, from);
    if (!slot || quillo::Now().time() < *slot) return;
    queueReminder(aLoan);
    setActivity(QStringLiteral("Lembrete inserido...") + Stamp());
}

std::optional<QTime> TOverdueService::slotToday(TEmprestimo& aLoan, const QTime& aSendTime) {
    const QString id = aLoan.p_ID();
    const auto booked = FCatchUpSlots.constFind(id);
    // A slot booked earlier in this session is reused, so the loan is never booked twice.
    if (booked != FCatchUpSlots.constEnd()) return *booked;
    const QString today = quillo::ShortDateText(quillo::Today());
    if (FCalendar.dataFind(today) >= 0) {
        // Its booking at its send hour, or one an earlier run of today made for it.
        for (const auto& slot : FCalendar.p_DataAtu()->horas()) {
            if (!slot->p_Ids().contains(id)) continue;
            const auto hour = quillo::TextToTime(slot->p_Hora());
            // A booking at the send hour, or one whose hour cannot be read, keeps the exact send
            // time. A booking at another hour means the slot starts on that hour.
            if (!hour || hour->hour() == aSendTime.hour()) return aSendTime;
            return QTime(hour->hour(), 0);
        }
    }
    // No booking today (a date added at the start of the session, or a reminder day of an
    // open-ended loan): the first slot the quota still allows today.
    const QTime now = quillo::Now().time();
    // Example: send time 09:30, now 11:10:05. The search starts at hour 11, and since 11:00 has
    // passed it uses 11:10:05. If horaAdd refuses that hour, 12:00, 13:00 and so on up to 23:00
    // are tried.
    const int firstHour = std::max(aSendTime.hour(), now.hour());
    for (int h = firstHour; h < 24; ++h) {
        QTime t = h == aSendTime.hour() ? aSendTime : QTime(h, 0);
        if (h == now.hour() && t < now) t = QTime(h, now.minute(), now.second());
        if (FCalendar.horaAdd(today, quillo::LongTimeText(t), id) < 0) continue;
        FCalendar.save();
        FCatchUpSlots.insert(id, t);
        // The tick runs passes around the times of its schedule: this one too.
        FSchedule.ThreadTimeAdd(quillo::LongTimeText(t));
        Q_EMIT scheduleChanged(FSchedule.p_ThreadTime());
        return t;
    }
    // Every hour up to midnight is full: no mail today, and a later pass tries again, since no
    // slot was recorded.
    ExceptionHandler().set_iLogString(
        QStringLiteral("Cobrança de %1: sem vaga de envio hoje na cota de emails").arg(id));
    return std::nullopt;
}

void TOverdueService::queueReminder(TEmprestimo& aLoan) {
    // One reminder of a loan at a time; none once the program is closing.
    if (FStopped || FInFlight.contains(aLoan.p_ID())) return;
    if (FPaused) {
        setActivity(PausedText());
        return;
    }
    const QString to = aLoan.p_Emails().join(QStringLiteral(", "));
    // A loan without any address is skipped silently.
    if (to.trimmed().isEmpty()) return;
    const QDate today = quillo::Today();
    const QStringList body = quillo::ReminderToSend(aLoan, today) + CollectionMailFooter();
    Job job;
    job.id = aLoan.p_ID();
    job.date = quillo::ShortDateText(today);
    // FComposer, when set, builds the whole mail. Otherwise a default mail is built with priority
    // 0 and confirm set.
    if (FComposer) {
        job.mail = FComposer(kSubject, body, aLoan.p_MyMail(), to);
    } else {
        job.mail.subject = kSubject;
        job.mail.body = body;
        job.mail.from = aLoan.p_MyMail();
        job.mail.to = to;
        job.mail.priority = 0;
        job.mail.confirm = true;
    }
    FInFlight.insert(job.id);
    FQueue << job;
    // While a job is sending, onSent starts the next one.
    if (!FSending) sendNext();
}

void TOverdueService::sendNext() {
    if (FQueue.isEmpty()) return;
    // Once paused or stopped, queued jobs are dropped and released from FInFlight, so a later pass
    // can queue them again.
    if (FPaused || FStopped) {
        for (const Job& job : std::as_const(FQueue)) FInFlight.remove(job.id);
        FQueue.clear();
        return;
    }
    const Job job = FQueue.takeFirst();
    const std::optional<TSmtpTransport> transport =
        FTransport ? FTransport() : std::optional<TSmtpTransport>();
    // Set before either branch, so queueReminder does not start a second send while this one is
    // pending.
    FSending = true;
    if (!transport) {
        // Without a transport, the failure still comes back through a queued onSent, so the job
        // ends the same way as a real send.
        QMetaObject::invokeMethod(
            this,
            [this, job] { onSent(job, false, QStringLiteral("Servidor SMTP não configurado")); },
            Qt::QueuedConnection);
        return;
    }
    // Copied into the worker's lambda, so the worker reads the flag without touching this object's
    // members.
    auto cancel = FCancel;
    QMetaObject::invokeMethod(FWorkerContext, [this, job, t = *transport, cancel] {
        QString error;
        const bool ok = SmtpSend(t, job.mail, &error, cancel.get());
        if (cancel->load()) return;  // the service is going away
        // Posted back with Qt::QueuedConnection so that onSent runs on this object's thread, not
        // on the worker.
        QMetaObject::invokeMethod(
            this, [this, job, ok, error] { onSent(job, ok, error); }, Qt::QueuedConnection);
    });
}

void TOverdueService::onSent(const Job& aJob, bool aOk, const QString& aError) {
    FSending = false;
    // Released first, so the loan can be queued again whatever happens below.
    FInFlight.remove(aJob.id);
    // The index may be -1 when the loan was deleted in the meantime; a success then records
    // nothing on it.
    const int index = FLoans.findByID(aJob.id);
    if (aOk) {
        FAuthFailures = 0;
        ++FPassSent;
        if (index >= 0) {
            TEmprestimo& loan = *FLoans.p_EmprestimoAtu();
            loan.CobraCreate();
            TCobrancaManager& log = *loan.p_CobrancaManager();
            log.CobrancaIns(aJob.date);
            log.p_CobrancaAtu()->set_p_EmailEnviado(true);
            log.CobrancaUPD();
            // Recorded before anything else is sent: a crash now repeats nothing accepted.
            if (!loan.CobraSave())
                ExceptionHandler().set_iLogString(
                    QStringLiteral("Cobrança de %1: registro do envio não gravado").arg(aJob.id));
            // For a dated loan whose last scheduled date has come, cobrar schedules the next one.
            // Open-ended loans follow their reminder days instead.
            if (loan.p_CobraQuando() != TEmprestimo::Indeterminado() &&
                !loan.p_DatasCobranca().isEmpty() &&
                quillo::TextToDate(loan.p_DatasCobranca().last()) <= quillo::Today()) {
                loan.cobrar();
                FLoans.save();
            }
        }
        setActivity(QStringLiteral("Email enviado...") + Stamp());
        Q_EMIT reminderSent(aJob.id);
        if (FAfterAccepted) FAfterAccepted(aJob.id);
    } else {
        TSendFailure failure{aJob.id, aJob.mail.to, quillo::Now(), aError};
        FFailures << failure;
        FPassFailures << failure;
        ExceptionHandler().set_iLogString(QStringLiteral("Cobrança de %1 não enviada para %2: %3")
                                              .arg(aJob.id, aJob.mail.to, aError));
        Q_EMIT sendFailed(failure);
        if (IsAuthFailure(aError)) {
            // Counts refused logins in a row; at the third the service pauses and stays paused
            // until Resume. Any other failure, or a success, resets the count.
            if (++FAuthFailures >= 3 && !FPaused) {
                FPaused = true;
                setActivity(PausedText());
                ExceptionHandler().set_iLogString(PausedText());
                Q_EMIT pausedChanged(true);
            }
        } else {
            FAuthFailures = 0;
        }
    }
    // The next job is started first, so finishPassIfDone sees the pass as busy while the queue
    // still holds mail.
    sendNext();
    finishPassIfDone();
}

void TOverdueService::finishPassIfDone() {
    // Emits only once p_ServiceBusy reports false, then resets the counters for the next pass.
    if (p_ServiceBusy()) return;
    Q_EMIT passFinished(FPassSent, FPassFailures);
    FPassSent = 0;
    FPassFailures.clear();
}

bool TOverdueService::waitIdle(int aTimeoutMs) {
    QElapsedTimer t;
    t.start();
    while (p_ServiceBusy()) {
        if (t.elapsed() > aTimeoutMs) return false;
        // Events must be pumped because onSent arrives as a queued call on this thread; without
        // this, the loop would never see the send end.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool TOverdueService::Stop(int aTimeoutMs) {
    // FStopped is set first, so no new pass or job starts while waiting.
    FStopped = true;
    for (const Job& job : std::as_const(FQueue)) FInFlight.remove(job.id);
    FQueue.clear();
    if (waitIdle(aTimeoutMs)) return true;
    // Past the timeout, the running send is told to cancel, and its result is then dropped.
    FCancel->store(true);
    ExceptionHandler().set_iLogString(
        QStringLiteral("Encerramento: o servidor de e-mail não respondeu ao último lembrete"));
    return false;
}
