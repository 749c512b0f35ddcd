#include "ReminderPlanner.h"

#include "CollectionLog.h"
#include "LoanContacts.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailSettings.h"
#include "OverdueRules.h"
#include "ReminderMail.h"
#include "ReminderText.h"
#include "SmtpClient.h"

#include <utility>

namespace quillo {

namespace {
// A reply is recorded on the log entry of its day: only the entries from aFrom on are read,
// not every contact of the loan at every pass.
bool RepliedSince(const TCobrancaManager& aLog, const QDate& aFrom) {
    for (const auto& entry : aLog.cobrancas()) {
        const auto day = TextToDate(entry->p_Data());
        if (!day || *day < aFrom) continue;
        for (const TContact& c : ContactsOf(*entry))
            if (c.kind == TContact::Kind::Reply) return true;
    }
    return false;
}
}  // namespace

TReminderPlanner::TReminderPlanner(TEmprestimoManager& aLoans, TCtrlDataMan& aCalendar)
    : FLoans(aLoans), FCalendar(aCalendar) {}

TPlanEffects TReminderPlanner::TakeEffects() {
    return std::exchange(FEffects, {});
}

void TReminderPlanner::addSendTime(const QTime& aTime) {
    const QString text = LongTimeText(aTime);
    if (!FEffects.sendTimes.contains(text)) FEffects.sendTimes << text;
}

TLoanFinding TReminderPlanner::Consider(TEmprestimo& aLoan, const QDateTime& aNow) {
    TLoanFinding found;
    const QDate today = aNow.date();
    const auto sendTime = TextToTime(aLoan.p_CobraHoraEnvio());
    if (CourtesyDue(aLoan, today)) {
        if (aLoan.p_CobraAuto() && aLoan.p_CobraEmail() && sendTime)
            found.due = TDueReminder{aLoan.p_ID(), true, *sendTime};
        return found;
    }
    aLoan.CobraCreate();
    TCobrancaManager& log = *aLoan.p_CobrancaManager();
    if (log.CobrancaFind(ShortDateText(today)) >= 0 &&
        (log.p_CobrancaAtu()->p_EmailEnviado() || log.p_CobrancaAtu()->p_FonemaRegistrado())) {
        found.activity = QStringLiteral("Lista de cobranças verificada...") + DateTimeText(aNow);
        return found;
    }
    // The other person promised to return it by a date: nothing automatic until then.
    if (PromiseHolds(aLoan, today)) return found;
    // The borrower answered: the user reads the answer before the next reminder goes.
    if (FHolds.waitAfterReply > 0 && RepliedSince(log, today.addDays(1 - FHolds.waitAfterReply))) {
        found.activity =
            QStringLiteral("Resposta recebida: lembrete em espera...") + DateTimeText(aNow);
        return found;
    }
    // Every address bounced for good: nothing automatic can reach the person.
    if (!aLoan.p_Emails().isEmpty() && aLoan.p_CobraEmail() && Recipients(aLoan).isEmpty()) {
        found.activity =
            QStringLiteral("Endereço recusado: lembrete não enviado...") + DateTimeText(aNow);
        return found;
    }

    if (aLoan.p_CobraQuando() == TEmprestimo::Indeterminado()) {
        found.openEnded = true;
        // Its collection settings as a dated loan's: by mail only when asked to.
        if (!aLoan.p_CobraAuto() || !aLoan.p_CobraEmail()) return found;
        // One reminder for the latest reminder day that passed since the last one sent.
        const auto reminderDay = LatestReminderDay(aLoan.p_DataCad(), today);
        if (!reminderDay) return found;
        const auto mailed = LastMailed(aLoan);
        if (mailed && *mailed >= *reminderDay) return found;
        found.due = TDueReminder{aLoan.p_ID(), false,
                                 sendTime && *reminderDay == today ? *sendTime : QTime(0, 0)};
        found.activity = QStringLiteral("Lembrete inserido...") + DateTimeText(aNow);
        return found;
    }

    found.overdue = true;
    const QString todayText = ShortDateText(today);
    const auto due = TextToDate(aLoan.p_DataAtrazo());
    if (!due || *due > today || !aLoan.p_DatasCobranca().contains(todayText) ||
        !aLoan.p_CobraAuto())
        return found;
    if (aLoan.p_CobraEmail()) {
        // Sent at the first pass once its time has come, also when the program was closed
        // at that time; the result of the sending schedules the next date.
        if (sendTime) found.due = TDueReminder{aLoan.p_ID(), false, *sendTime};
        return found;
    }
    // Collected by phone only: the next date is scheduled once.
    if (TextToDate(aLoan.p_DatasCobranca().last()) <= today) {
        aLoan.cobrar();
        FEffects.loansChanged = true;
    }
    return found;
}

QStringList TReminderPlanner::Recipients(const TEmprestimo& aLoan) const {
    QStringList out;
    for (const QString& a : aLoan.p_Emails()) {
        const QStringList addresses = MailAddresses(a);
        if (std::any_of(addresses.begin(), addresses.end(),
                        [&](const QString& x) { return FHolds.failing.contains(x.toLower()); }))
            continue;
        out << a;
    }
    return out;
}

QString TReminderPlanner::PersonOf(const TEmprestimo& aLoan) {
    QStringList to;
    for (const QString& a : MailAddresses(aLoan.p_Emails().join(QStringLiteral(", "))))
        to << a.toLower();
    if (to.isEmpty()) return QString();
    to.sort();
    return MailAddresses(aLoan.p_MyMail()).join(u',').toLower() + u'|' + to.join(u',');
}

QList<TPlannedMail> TReminderPlanner::Plan(const QList<TDueReminder>& aMembers,
                                           const QDateTime& aNow, bool aDigest) {
    QList<TPlannedMail> mails;
    if (FCalendar.p_QuietHours().contains(aNow.time())) {
        deferForQuietHours(aMembers, aNow);
        return mails;
    }
    if (aDigest) {
        if (auto mail = planMail(aMembers, aNow)) mails << std::move(*mail);
    } else {
        for (const TDueReminder& member : aMembers)
            if (auto mail = planMail({member}, aNow)) mails << std::move(*mail);
    }
    return mails;
}

std::optional<QTime> TReminderPlanner::heldSlot(const QString& aID, const QTime& aFrom,
                                                const QDate& aToday) {
    if (FCalendar.dataFind(ShortDateText(aToday)) < 0) return std::nullopt;
    // Its booking at its send hour, or one at another hour (an earlier catch-up, the first
    // free hour after the quiet hours); of several, the latest.
    std::optional<QTime> latest;
    for (const auto& slot : FCalendar.p_DataAtu()->horas()) {
        const QStringList& ids = slot->p_Ids();
        for (qsizetype i = ids.indexOf(aID); i >= 0; i = ids.indexOf(aID, i + 1)) {
            const auto hour = TextToTime(slot->p_Hora());
            if (!hour) continue;
            // The booked time itself; a calendar written before each booking kept its loan
            // beside its time says only the hour.
            QTime at(hour->hour(), 0);
            if (hour->hour() == aFrom.hour())
                at = aFrom;
            else if (slot->p_Horas().size() == ids.size())
                if (const auto t = TextToTime(slot->p_Horas().at(i));
                    t && t->hour() == hour->hour())
                    at = *t;
            if (!latest || at > *latest) latest = at;
        }
    }
    // The tick runs passes around the times of its schedule: this one too.
    if (latest && latest->hour() != aFrom.hour()) addSendTime(*latest);
    return latest;
}

bool TReminderPlanner::holdsBooking(const QString& aID, const QDate& aDate) {
    if (FCalendar.dataFind(ShortDateText(aDate)) < 0) return false;
    for (const auto& slot : FCalendar.p_DataAtu()->horas())
        if (slot->p_Ids().contains(aID)) return true;
    return false;
}

QTime TReminderPlanner::quietEnd(const QTime& aTime) const {
    const TQuietHours& quiet = FCalendar.p_QuietHours();
    return quiet.contains(aTime) ? quiet.to : aTime;
}

std::optional<QTime> TReminderPlanner::bookCatchUp(const QString& aID, const QTime& aFrom,
                                                   const QDateTime& aNow) {
    // No booking today (a date added at the start of the session, or a reminder day of an
    // open-ended loan): the first slot the quota still allows today.
    const QString today = ShortDateText(aNow.date());
    const QTime now = aNow.time();
    const int firstHour = std::max(aFrom.hour(), now.hour());
    for (int h = firstHour; h < 24; ++h) {
        QTime t = h == aFrom.hour() ? aFrom : QTime(h, 0);
        if (h == now.hour() && t < now) t = QTime(h, now.minute(), now.second());
        if (FCalendar.p_QuietHours().contains(t)) continue;
        if (FCalendar.horaAdd(today, LongTimeText(t), aID) < 0) continue;
        FEffects.calendarChanged = true;
        addSendTime(t);
        return t;
    }
    FEffects.notes
        << QStringLiteral("Cobrança de %1: sem vaga de envio hoje na cota de emails").arg(aID);
    return std::nullopt;
}

std::optional<TPlannedMail> TReminderPlanner::planMail(const QList<TDueReminder>& aMembers,
                                                       const QDateTime& aNow) {
    const QTime now = aNow.time();
    const QDate today = aNow.date();
    // A member goes when the time of its slot came, or, holding none, its own time came.
    QList<TDueReminder> ready;
    QString holder;
    QTime holderSlot;
    for (const TDueReminder& member : aMembers) {
        const auto held = heldSlot(member.id, member.from, today);
        if (now < (held ? *held : quietEnd(member.from))) continue;
        ready << member;
        if (held && (holder.isEmpty() || *held < holderSlot)) {
            holder = member.id;
            holderSlot = *held;
        }
    }
    if (ready.isEmpty()) return std::nullopt;
    if (holder.isEmpty()) {
        // None holds a slot: the mail books one for its first reminder.
        const auto slot = bookCatchUp(ready.first().id, quietEnd(ready.first().from), aNow);
        if (!slot || now < *slot) return std::nullopt;
        holder = ready.first().id;
    } else if (holderSlot.hour() < now.hour()) {
        // Its hour went by (the program was closed then): the slot moves to the hour the mail
        // really leaves, within that hour's quota, or to the next hour with room today.
        const QString todayText = ShortDateText(today);
        if (FCalendar.horaRelease(todayText, holder)) FEffects.calendarChanged = true;
        const auto slot = bookCatchUp(holder, now, aNow);
        if (!slot) {
            // No hour left today: it keeps the slot it had, for tomorrow's catch-up to find.
            FCalendar.horaAdd(todayText, LongTimeText(holderSlot), holder);
            return std::nullopt;
        }
        if (now < *slot) return std::nullopt;
    }
    QList<TReminderItem> items;
    const QString todayText = ShortDateText(today);
    for (const TDueReminder& member : std::as_const(ready))
        items << TReminderItem{member.id, todayText, member.courtesy};
    return compose(items, holder, today);
}

void TReminderPlanner::deferForQuietHours(const QList<TDueReminder>& aMembers,
                                          const QDateTime& aNow) {
    const TQuietHours& quiet = FCalendar.p_QuietHours();
    const QDate today = aNow.date();
    const QString todayText = ShortDateText(today);
    // The tick runs a pass when they end.
    addSendTime(quiet.to);
    // Ending later today, the reminders of today still go today.
    if (!(quiet.from > quiet.to && aNow.time() >= quiet.from)) return;
    for (const TDueReminder& member : aMembers) {
        if (member.courtesy || FLoans.findByID(member.id) < 0) continue;
        TEmprestimo& loan = *FLoans.p_EmprestimoAtu();
        // Open-ended loans catch up by themselves tomorrow; a due date's reminder needs a
        // collection date when they end, booked once.
        if (loan.p_CobraQuando() == TEmprestimo::Indeterminado()) continue;
        // Only one whose time came: its slot's, or its send time's when it holds none (a date
        // added at the start of a session). A later collection date already booked does not
        // stand in for it: that one is days away.
        const auto held = heldSlot(member.id, member.from, today);
        if (aNow.time() < (held ? *held : member.from)) continue;
        // An earlier pass of these quiet hours deferred it already: tomorrow is its date and
        // holds its slot.
        const QDate tomorrow = today.addDays(1);
        if (loan.p_DatasCobranca().contains(ShortDateText(tomorrow)) &&
            holdsBooking(member.id, tomorrow))
            continue;
        // Today's slot stays: nothing else goes in what is left of today.
        const TBooking booked =
            FCalendar.BookForID(todayText, LongTimeText(aNow.time()), member.id);
        if (!booked.booked()) continue;
        FEffects.calendarChanged = true;
        if (!AddCollectionDate(loan, booked.data)) {
            // A date it already had: one slot of the day is enough.
            FCalendar.horaRelease(booked.data, member.id);
            continue;
        }
        FEffects.notes << QStringLiteral("Cobrança de %1 em horário de silêncio: reservada para %2")
                              .arg(member.id, booked.data);
        FEffects.loansChanged = true;
    }
}

std::optional<TPlannedMail> TReminderPlanner::compose(const QList<TReminderItem>& aItems,
                                                      const QString& aHolder, const QDate& aToday) {
    QList<TEmprestimo*> loans;
    TPlannedMail mail;
    for (const TReminderItem& item : aItems) {
        if (FLoans.findByID(item.id) < 0) continue;
        loans << FLoans.p_EmprestimoAtu();
        mail.items << item;
    }
    if (mail.items.isEmpty()) return std::nullopt;
    mail.holder = aHolder;
    TEmprestimo& first = *loans.first();
    mail.to = Recipients(first).join(QStringLiteral(", "));
    mail.from = first.p_MyMail();
    const auto textOf = [&](const TEmprestimo& aLoan, const TReminderItem& aItem) {
        return aItem.courtesy ? CourtesyReminderToSend(aLoan, aToday)
                              : ReminderToSend(aLoan, aToday);
    };
    if (mail.items.size() == 1) {
        const TReminderItem& item = mail.items.first();
        mail.body = textOf(first, item);
        if (item.courtesy) {
            mail.subject = CourtesySubject();
            mail.messageId =
                ReminderMessageId(first.p_ID(), aToday, QStringLiteral("lembrete"), mail.from);
        } else {
            first.CobraCreate();
            mail.subject = ReminderSubject(ReminderStage(first));
            mail.messageId =
                ReminderMessageId(first.p_ID(), aToday, QStringLiteral("cobranca"), mail.from);
            if (const auto root = FirstReminderId(first, mail.from);
                root && *root != mail.messageId) {
                mail.inReplyTo = *root;
                mail.references << *root;
            }
        }
    } else {
        QList<TDigestItem> digest;
        QStringList ids;
        bool anyCollection = false;
        for (qsizetype i = 0; i < mail.items.size(); ++i) {
            TEmprestimo& loan = *loans[i];
            const TReminderItem& item = mail.items.at(i);
            loan.CobraCreate();
            digest << TDigestItem{QString(loan.p_OQ()).replace(u'\t', QStringLiteral(" - ")),
                                  textOf(loan, item)};
            anyCollection = anyCollection || !item.courtesy;
            ids << loan.p_ID();
            // Each loan's earlier reminders, so that mail programs may place it in their threads.
            if (const auto root = FirstReminderId(loan, mail.from); root && !item.courtesy)
                mail.references << *root;
        }
        mail.subject = DigestSubject(int(mail.items.size()), anyCollection);
        mail.body = DigestBody(digest);
        ids.sort();
        mail.messageId =
            ReminderMessageId(ids.join(u'\n'), aToday, QStringLiteral("resumo"), mail.from);
    }
    mail.body += CollectionMailFooter();
    return mail;
}

}  // namespace quillo
