#include "OverdueService.h"

#include "BackgroundWriter.h"

#include "Clock.h"
#include "CollectionLog.h"
#include "Exceptions.h"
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
    const QDateTime now = quillo::Now();
    return quillo::ShortDateText(now.date()) + u' ' + quillo::LongTimeText(now.time());
}

// curl's code for a refused login, as the sending words it.
bool IsAuthFailure(const QString& aError) {
    return aError.contains(QLatin1String("(67)"));
}

// The collection date of a loan's log entry, or none.
std::optional<QDate> LastMailed(const TEmprestimo& aLoan) {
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
    // The next slice waits behind the window's timers: a posted call would run before them
    // while the replies of the sending keep posting events too.
    FNextSlice = new QTimer(this);
    FNextSlice->setSingleShot(true);
    FNextSlice->setInterval(0);
    connect(FNextSlice, &QTimer::timeout, this, &TOverdueService::decideSlice);
    FWorker = new QThread();
    FWorker->setObjectName(QStringLiteral("OverdueSender"));
    FWorkerContext = new QObject();
    FWorkerContext->moveToThread(FWorker);
    connect(FWorker, &QThread::finished, FWorkerContext, &QObject::deleteLater);
    FWorker->start();
}

TOverdueService::~TOverdueService() {
    FCancel->store(true);
    FWorker->quit();
    FWorker->wait();
    delete FWorker;
    // The registers may already be gone: the pass leaves no handler installed on them.
}

void TOverdueService::set_p_Account(TSMTPConfig* aSmtp) {
    if (!aSmtp) return;
    QPointer<TSMTPConfig> smtp(aSmtp);
    FTransport = [smtp]() -> std::optional<TSmtpTransport> {
        if (!smtp || smtp->transport().host.trimmed().isEmpty()) return std::nullopt;
        return smtp->transport();
    };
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
    if (!FSchedule.ThreadTimeAdd(aTime))
        throw Exception(QStringLiteral("hora de envio inválida \"%1\"").arg(aTime));
    Q_EMIT scheduleChanged(FSchedule.p_ThreadTime());
}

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

void TOverdueService::Resume() {
    if (FPauseStore && !FPauseStore->clear())
        ExceptionHandler().set_iLogString(QStringLiteral("Não foi possível apagar ") +
                                          FPauseStore->fileName());
    FAuthFailures = 0;
    if (FPaused) ExceptionHandler().set_iLogString(QStringLiteral("Envio automático retomado"));
    setPaused(false);
}

void TOverdueService::RunPass(const QString& aApelido) {
    if (FDeciding || FStopped) return;  // a pass runs its listing once at a time
    // Another program may have paused sending, or the user lifted the pause by changing the
    // settings, since the last pass.
    readPause();
    FDeciding = true;
    FPassSent = 0;
    FPassFailures.clear();
    QStringList due;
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
    FPassDue = due;
    FPassNext = 0;
    decideSlice();
}

void TOverdueService::decideSlice() {
    QElapsedTimer slice;
    slice.start();
    while (FPassNext < FPassDue.size() && !FStopped) {
        // By identifier: between slices the user may have changed or returned loans.
        ProcessAtrazado(FPassDue.at(FPassNext++));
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
    if ((FPassNext < FPassDue.size() || !flushed) && !FStopped) {
        FNextSlice->start();
        return;
    }
    // The slots the pass booked, in one write.
    if (FCalendarChanged) {
        FCalendarChanged = false;
        FCalendar.save();
    }
    FPending.clear();
    FFlushing.clear();
    FPassDue.clear();
    FDeciding = false;
    finishPassIfDone();
}

void TOverdueService::ProcessAtrazado(const QString& aID) {
    try {
        if (FLoans.findByID(aID) < 0) return;
        TEmprestimo& loan = *FLoans.p_EmprestimoAtu();
        ThreadTimeAdd(loan.p_CobraHoraEnvio());
        const QDate today = quillo::Today();
        if (quillo::CourtesyDue(loan, today)) {
            processCourtesy(loan);
        } else {
            loan.CobraCreate();
            TCobrancaManager& log = *loan.p_CobrancaManager();
            if (log.CobrancaFind(quillo::ShortDateText(today)) >= 0 &&
                (log.p_CobrancaAtu()->p_EmailEnviado() ||
                 log.p_CobrancaAtu()->p_FonemaRegistrado())) {
                setActivity(QStringLiteral("Lista de cobranças verificada...") + Stamp());
                return;
            }
            // The other person promised to return it by a date: nothing automatic until then.
            if (quillo::PromiseHolds(loan, today)) return;
            if (loan.p_CobraQuando() == TEmprestimo::Indeterminado())
                processOpenEnded(loan);
            else
                processDue(loan);
        }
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

void TOverdueService::processDue(TEmprestimo& aLoan) {
    Q_EMIT overdueSeen(aLoan.p_ID());
    const QDate today = quillo::Today();
    const QString todayText = quillo::ShortDateText(today);
    const auto due = quillo::TextToDate(aLoan.p_DataAtrazo());
    if (!due || *due > today || !aLoan.p_DatasCobranca().contains(todayText) ||
        !aLoan.p_CobraAuto())
        return;
    if (aLoan.p_CobraEmail()) {
        // Sent at the first pass once its time has come, also when the program was closed
        // at that time; the result of the sending schedules the next date.
        const auto sendTime = quillo::TextToTime(aLoan.p_CobraHoraEnvio());
        if (sendTime) addPending(aLoan, false, *sendTime);
        return;
    }
    // Collected by phone only: the next date is scheduled once.
    if (quillo::TextToDate(aLoan.p_DatasCobranca().last()) <= today) {
        aLoan.cobrar();
        FLoans.save();
    }
}

void TOverdueService::processOpenEnded(TEmprestimo& aLoan) {
    if (!FOpenEndedSeen.contains(aLoan.p_ID())) {
        FOpenEndedSeen.insert(aLoan.p_ID());
        Q_EMIT openEndedSeen(aLoan.p_ID());
    }
    const QDate today = quillo::Today();
    // One reminder for the latest reminder day that passed since the last one sent.
    const auto reminderDay = quillo::LatestReminderDay(aLoan.p_DataCad(), today);
    if (!reminderDay) return;
    const auto mailed = LastMailed(aLoan);
    if (mailed && *mailed >= *reminderDay) return;
    const auto sendTime = quillo::TextToTime(aLoan.p_CobraHoraEnvio());
    addPending(aLoan, false, sendTime && *reminderDay == today ? *sendTime : QTime(0, 0));
    setActivity(QStringLiteral("Lembrete inserido...") + Stamp());
}

void TOverdueService::processCourtesy(TEmprestimo& aLoan) {
    if (!aLoan.p_CobraAuto() || !aLoan.p_CobraEmail()) return;
    if (const auto sendTime = quillo::TextToTime(aLoan.p_CobraHoraEnvio()))
        addPending(aLoan, true, *sendTime);
}

void TOverdueService::addPending(TEmprestimo& aLoan, bool aCourtesy, const QTime& aFrom) {
    // One reminder of a loan at a time; none once the program is closing.
    if (FStopped || FInFlight.contains(aLoan.p_ID())) return;
    QStringList to;
    for (const QString& a : MailAddresses(aLoan.p_Emails().join(QStringLiteral(", "))))
        to << a.toLower();
    if (to.isEmpty()) return;
    to.sort();
    // One person: the same sender writing to the same addresses.
    const QString key = MailAddresses(aLoan.p_MyMail()).join(u',').toLower() + u'|' + to.join(u',');
    for (auto& group : FPending)
        if (group.first == key) {
            for (const Pending& p : std::as_const(group.second))
                if (p.id == aLoan.p_ID()) return;
            group.second << Pending{aLoan.p_ID(), aCourtesy, aFrom};
            return;
        }
    FPending << qMakePair(key, QList<Pending>{Pending{aLoan.p_ID(), aCourtesy, aFrom}});
}

void TOverdueService::flushPending() {
    flushSlice(nullptr);
}

bool TOverdueService::flushSlice(const QElapsedTimer* aSlice) {
    while (true) {
        if (FFlushNext >= FFlushing.size()) {
            FFlushing.clear();
            FFlushNext = 0;
            if (FPending.isEmpty()) return true;
            FFlushing = std::exchange(FPending, {});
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
            FFlushQuiet = FCalendar.p_QuietHours().contains(quillo::Now().time());
        }
        while (FFlushNext < FFlushing.size()) {
            // Taken out first: a group that throws is not tried again.
            const QList<Pending> members = FFlushing.at(FFlushNext++).second;
            flushGroup(members);
            if (aSlice && aSlice->elapsed() >= FSliceMs && FFlushNext < FFlushing.size())
                return false;
        }
    }
}

void TOverdueService::flushGroup(const QList<Pending>& aMembers) {
    // Paused or closing between two slices: the rest stays for a later pass.
    if (FStopped || FPaused) return;
    if (FFlushQuiet)
        deferForQuietHours(aMembers);
    else if (quillo::Reminders().digest)
        queueGroup(aMembers);
    else
        for (const Pending& p : aMembers) queueGroup({p});
}

std::optional<QTime> TOverdueService::heldSlot(const QString& aID, const QTime& aFrom) {
    // A slot of another day says nothing of today (a run that lives across midnight).
    const auto booked = FCatchUpSlots.constFind(aID);
    if (booked != FCatchUpSlots.constEnd() && booked->first == quillo::Today())
        return booked->second;
    const QString today = quillo::ShortDateText(quillo::Today());
    if (FCalendar.dataFind(today) < 0) return std::nullopt;
    // Its booking at its send hour, or one at another hour (an earlier run's catch-up, the
    // first free hour after the quiet hours).
    for (const auto& slot : FCalendar.p_DataAtu()->horas()) {
        if (!slot->p_Ids().contains(aID)) continue;
        const auto hour = quillo::TextToTime(slot->p_Hora());
        if (!hour || hour->hour() == aFrom.hour()) return aFrom;
        const QTime t(hour->hour(), 0);
        // The tick runs passes around the times of its schedule: this one too.
        if (FSchedule.ThreadTimeAdd(quillo::LongTimeText(t)))
            Q_EMIT scheduleChanged(FSchedule.p_ThreadTime());
        return t;
    }
    return std::nullopt;
}

QTime TOverdueService::quietEnd(const QTime& aTime) const {
    const quillo::TQuietHours& quiet = FCalendar.p_QuietHours();
    return quiet.contains(aTime) ? quiet.to : aTime;
}

std::optional<QTime> TOverdueService::bookCatchUp(const QString& aID, const QTime& aFrom) {
    // No booking today (a date added at the start of the session, or a reminder day of an
    // open-ended loan): the first slot the quota still allows today.
    const QString today = quillo::ShortDateText(quillo::Today());
    const QTime now = quillo::Now().time();
    const int firstHour = std::max(aFrom.hour(), now.hour());
    for (int h = firstHour; h < 24; ++h) {
        QTime t = h == aFrom.hour() ? aFrom : QTime(h, 0);
        if (h == now.hour() && t < now) t = QTime(h, now.minute(), now.second());
        if (FCalendar.p_QuietHours().contains(t)) continue;
        if (FCalendar.horaAdd(today, quillo::LongTimeText(t), aID) < 0) continue;
        FCalendarChanged = true;
        FCatchUpSlots.insert(aID, {quillo::Today(), t});
        FSchedule.ThreadTimeAdd(quillo::LongTimeText(t));
        Q_EMIT scheduleChanged(FSchedule.p_ThreadTime());
        return t;
    }
    ExceptionHandler().set_iLogString(
        QStringLiteral("Cobrança de %1: sem vaga de envio hoje na cota de emails").arg(aID));
    return std::nullopt;
}

void TOverdueService::queueGroup(const QList<Pending>& aMembers) {
    const QTime now = quillo::Now().time();
    // A member goes when the time of its slot came, or, holding none, its own time came.
    QList<Pending> ready;
    QString holder;
    QTime holderSlot;
    for (const Pending& p : aMembers) {
        const auto held = heldSlot(p.id, p.from);
        if (now < (held ? *held : quietEnd(p.from))) continue;
        ready << p;
        if (held && (holder.isEmpty() || *held < holderSlot)) {
            holder = p.id;
            holderSlot = *held;
        }
    }
    if (ready.isEmpty()) return;
    if (holder.isEmpty()) {
        // None holds a slot: the mail books one for its first reminder.
        const auto slot = bookCatchUp(ready.first().id, quietEnd(ready.first().from));
        if (!slot || now < *slot) return;
        holder = ready.first().id;
    }
    QList<Item> items;
    const QString today = quillo::ShortDateText(quillo::Today());
    for (const Pending& p : std::as_const(ready)) items << Item{p.id, today, p.courtesy};
    queueJob(items, holder);
}

void TOverdueService::deferForQuietHours(const QList<Pending>& aMembers) {
    const quillo::TQuietHours& quiet = FCalendar.p_QuietHours();
    const QDateTime now = quillo::Now();
    const QDate today = now.date();
    // The tick runs a pass when they end.
    if (FSchedule.ThreadTimeAdd(quillo::LongTimeText(quiet.to)))
        Q_EMIT scheduleChanged(FSchedule.p_ThreadTime());
    // Ending later today, the reminders of today still go today.
    if (!(quiet.from > quiet.to && now.time() >= quiet.from)) return;
    bool changed = false;
    for (const Pending& p : aMembers) {
        if (p.courtesy || FLoans.findByID(p.id) < 0) continue;
        TEmprestimo& loan = *FLoans.p_EmprestimoAtu();
        // Open-ended loans catch up by themselves tomorrow; a due date's reminder needs a
        // collection date when they end, booked once.
        if (loan.p_CobraQuando() == TEmprestimo::Indeterminado()) continue;
        // Only one whose time came: its slot's, or its send time's when it holds none (a date
        // added at the start of a session). A later collection date already booked does not
        // stand in for it: that one is days away.
        const auto held = heldSlot(p.id, p.from);
        if (now.time() < (held ? *held : p.from)) continue;
        FCalendar.horaRelease(quillo::ShortDateText(today), p.id);
        FCatchUpSlots.remove(p.id);
        const TBooking booked = FCalendar.BookForID(quillo::ShortDateText(today),
                                                    quillo::LongTimeText(now.time()), p.id);
        if (!quillo::AddCollectionDate(loan, booked.data)) continue;
        ExceptionHandler().set_iLogString(
            QStringLiteral("Cobrança de %1 em horário de silêncio: reservada para %2")
                .arg(p.id, booked.data));
        changed = true;
    }
    if (!changed) return;
    FCalendar.save();
    FLoans.save();
}

void TOverdueService::queueJob(const QList<Item>& aItems, const QString& aHolder) {
    QList<TEmprestimo*> loans;
    QList<Item> items;
    for (const Item& item : aItems) {
        if (FLoans.findByID(item.id) < 0) continue;
        loans << FLoans.p_EmprestimoAtu();
        items << item;
    }
    if (items.isEmpty()) return;
    TEmprestimo& first = *loans.first();
    const QString to = first.p_Emails().join(QStringLiteral(", "));
    const QString from = first.p_MyMail();
    const QDate today = quillo::Today();
    const auto textOf = [&](const TEmprestimo& aLoan, const Item& aItem) {
        return aItem.courtesy ? quillo::CourtesyReminderToSend(aLoan, today)
                              : quillo::ReminderToSend(aLoan, today);
    };
    QString subject;
    QStringList body;
    QString messageId, inReplyTo;
    QStringList references;
    if (items.size() == 1) {
        const Item& item = items.first();
        body = textOf(first, item);
        if (item.courtesy) {
            subject = quillo::CourtesySubject();
            messageId =
                quillo::ReminderMessageId(first.p_ID(), today, QStringLiteral("lembrete"), from);
        } else {
            first.CobraCreate();
            subject = quillo::ReminderSubject(quillo::ReminderStage(first));
            messageId =
                quillo::ReminderMessageId(first.p_ID(), today, QStringLiteral("cobranca"), from);
            if (const auto root = quillo::FirstReminderId(first, from);
                root && *root != messageId) {
                inReplyTo = *root;
                references << *root;
            }
        }
    } else {
        QList<quillo::TDigestItem> digest;
        QStringList ids;
        bool anyCollection = false;
        for (qsizetype i = 0; i < items.size(); ++i) {
            TEmprestimo& loan = *loans[i];
            loan.CobraCreate();
            digest << quillo::TDigestItem{
                QString(loan.p_OQ()).replace(u'\t', QStringLiteral(" - ")), textOf(loan, items[i])};
            anyCollection = anyCollection || !items[i].courtesy;
            ids << loan.p_ID();
            // Each loan's earlier reminders, so that mail programs may place it in their threads.
            if (const auto root = quillo::FirstReminderId(loan, from); root && !items[i].courtesy)
                references << *root;
        }
        subject = quillo::DigestSubject(int(items.size()), anyCollection);
        body = quillo::DigestBody(digest);
        ids.sort();
        messageId =
            quillo::ReminderMessageId(ids.join(u'\n'), today, QStringLiteral("resumo"), from);
    }
    body += CollectionMailFooter();
    Job job;
    job.items = items;
    job.holder = aHolder;
    if (FComposer) {
        job.mail = FComposer(subject, body, from, to);
    } else {
        job.mail.subject = subject;
        job.mail.body = body;
        job.mail.from = from;
        job.mail.to = to;
        job.mail.priority = 0;
        job.mail.confirm = true;
    }
    job.mail.messageId = messageId;
    job.mail.inReplyTo = inReplyTo;
    job.mail.references = references;
    for (const Item& item : std::as_const(items)) FInFlight.insert(item.id);
    FQueue << job;
    if (!FSending) sendNext();
}

void TOverdueService::sendNext() {
    if (FQueue.isEmpty()) return;
    if (FPaused || FStopped) {
        for (const Job& job : std::as_const(FQueue))
            for (const Item& item : job.items) FInFlight.remove(item.id);
        FQueue.clear();
        return;
    }
    const Job job = FQueue.takeFirst();
    const std::optional<TSmtpTransport> transport =
        FTransport ? FTransport() : std::optional<TSmtpTransport>();
    FSending = true;
    if (!transport) {
        QMetaObject::invokeMethod(
            this,
            [this, job] { onSent(job, false, QStringLiteral("Servidor SMTP não configurado")); },
            Qt::QueuedConnection);
        return;
    }
    auto cancel = FCancel;
    QMetaObject::invokeMethod(
        FWorkerContext, [this, job, t = *transport, cancel, sender = FSender] {
            QString error;
            QStringList refused;
            const bool ok = sender ? sender(t, job.mail, &error, &refused)
                                   : SmtpSend(t, job.mail, &error, cancel.get(), &refused);
            if (cancel->load()) return;  // the service is going away
            QMetaObject::invokeMethod(
                this, [this, job, ok, error, refused] { onSent(job, ok, error, refused); },
                Qt::QueuedConnection);
        });
}

bool TOverdueService::recordAccepted(const Item& aItem, const QString& aHolder,
                                     const QString& aMessageId) {
    if (FLoans.findByID(aItem.id) < 0) return false;
    TEmprestimo& loan = *FLoans.p_EmprestimoAtu();
    if (aItem.id != aHolder) {
        // The mail took one slot, the holder's: the others' bookings of today are given back.
        if (FCalendar.horaRelease(aItem.date, aItem.id)) FCalendar.save();
    }
    // Its slot is used: a later reminder of the loan books its own.
    FCatchUpSlots.remove(aItem.id);
    if (aItem.courtesy) {
        quillo::RecordCourtesySent(loan, quillo::Now());
        ExceptionHandler().set_iLogString(
            QStringLiteral("Lembrete antes do vencimento enviado: %1").arg(aItem.id));
        return true;
    }
    // Its later reminders thread under the mail that really carried this one.
    const bool threaded = quillo::RecordFirstReminderId(loan, aMessageId);
    loan.CobraCreate();
    TCobrancaManager& log = *loan.p_CobrancaManager();
    log.CobrancaIns(aItem.date);
    log.p_CobrancaAtu()->set_p_EmailEnviado(true);
    log.CobrancaUPD();
    // Recorded before anything else is sent: a crash now repeats nothing accepted.
    if (!loan.CobraSave())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Cobrança de %1: registro do envio não gravado").arg(aItem.id));
    if (loan.p_CobraQuando() == TEmprestimo::Indeterminado() || loan.p_DatasCobranca().isEmpty() ||
        quillo::TextToDate(loan.p_DatasCobranca().last()) > quillo::Today())
        return threaded;
    loan.cobrar();
    return true;
}

void TOverdueService::onSent(const Job& aJob, bool aOk, const QString& aError,
                             const QStringList& aRefused) {
    FSending = false;
    for (const Item& item : aJob.items) FInFlight.remove(item.id);
    if (aOk) {
        if (FAuthFailures > 0 && FPauseStore) FPauseStore->clear();
        FAuthFailures = 0;
        ++FPassSent;
        bool changed = false;
        for (const Item& item : aJob.items)
            changed = recordAccepted(item, aJob.holder, aJob.mail.messageId) || changed;
        if (changed) {
            FLoans.save();
            // A courtesy reminder is recorded in the register alone: it is on disk before
            // anything else happens, so that a crash now never sends it again.
            quillo::WaitForBackgroundWrites(FLoans.documentFileName());
        }
        setActivity(QStringLiteral("Email enviado...") + Stamp());
        for (const Item& item : aJob.items) Q_EMIT reminderSent(item.id);
        // The others got it; each address the server refused is a failure of its own.
        for (const QString& refusal : aRefused)
            for (const Item& item : aJob.items) {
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
        if (FAfterAccepted) FAfterAccepted(aJob.holder);
    } else {
        for (const Item& item : aJob.items) {
            TSendFailure failure{item.id, aJob.mail.to, quillo::Now(), aError};
            rememberFailure(failure);
            FPassFailures << failure;
            ExceptionHandler().set_iLogString(
                QStringLiteral("Cobrança de %1 não enviada para %2: %3")
                    .arg(item.id, aJob.mail.to, aError));
            Q_EMIT sendFailed(failure);
        }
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

void TOverdueService::finishPassIfDone() {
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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool TOverdueService::Stop(int aTimeoutMs) {
    FStopped = true;
    FPending.clear();
    FFlushing.clear();
    FFlushNext = 0;
    for (const Job& job : std::as_const(FQueue))
        for (const Item& item : job.items) FInFlight.remove(item.id);
    FQueue.clear();
    if (waitIdle(aTimeoutMs)) return true;
    FCancel->store(true);
    ExceptionHandler().set_iLogString(
        QStringLiteral("Encerramento: o servidor de e-mail não respondeu ao último lembrete"));
    return false;
}
