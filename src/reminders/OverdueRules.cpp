/*
 * Holds the date and time rules of the overdue reminders: the days after registration on which an
 * open-ended loan is reminded, the send-time windows of the overdue tick, the session control
 * document kept through TIniManager, the listing of open loans by send time, and the catch-up that
 * gives a past-due loan today as a collection date. Any session time that does not parse falls
 * back to 1 Jan 1970 00:00, which NeedsRecalculation treats as no session recorded.
 * RecalculateCollections drives CatchUpPastDue over every loan and saves the register only when
 * something changed.
 */
#include "OverdueRules.h"

#include "Clock.h"
#include "Document.h"
#include "Exceptions.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"
#include "StoreTypes.h"

#include <algorithm>

using quillo::Exception;
using quillo::ExceptionHandler;

namespace quillo {

namespace {
// 30 and then 199 further steps of 15.
constexpr int kFirstReminder = 30;
constexpr int kReminderStep = 15;
// 30 + 199 × 15 = 3015 days, the last reminder day.
constexpr int kLastReminder = kFirstReminder + 199 * kReminderStep;

// Example: 75 days gives (75 − 30) % 15 = 0, a reminder day. 50 days gives 20 % 15 = 5, not one.
// 3030 days is past the last, not one.
bool IsReminderCount(qint64 aDays) {
    return aDays >= kFirstReminder && aDays <= kLastReminder &&
           (aDays - kFirstReminder) % kReminderStep == 0;
}

const QString kSection = QStringLiteral("SessionIni");

// Stands for "no time" across this file: the session fields start as it, and any text that fails
// to parse reads as it.
QDateTime Epoch() {
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0));
}

// Expects "date time" split at the first blank. With no blank, or with either part unparsable, the
// result is Epoch.
QDateTime DateTimeFromText(const QString& aText) {
    const qsizetype blank = aText.indexOf(u' ');
    if (blank < 0) return Epoch();
    const auto d = TextToDate(QStringView(aText).left(blank));
    const auto t = TextToTime(QStringView(aText).mid(blank + 1).trimmed());
    return d && t ? QDateTime(*d, *t) : Epoch();
}
}  // namespace

bool IsReminderDay(const QString& aDataCad, const QDate& aToday) {
    const auto cad = TextToDate(aDataCad);
    return cad && IsReminderCount(cad->daysTo(aToday));
}

// Example: registered 100 days ago gives (100 − 30) % 15 = 10, so 90 days, the registration date
// plus 90. Past 3015 days the count is capped at 3015, itself a reminder day. Under 30 days, or a
// registration date after aToday, gives none.
std::optional<QDate> LatestReminderDay(const QString& aDataCad, const QDate& aToday) {
    const auto cad = TextToDate(aDataCad);
    if (!cad) return std::nullopt;
    qint64 days = std::min<qint64>(cad->daysTo(aToday), kLastReminder);
    if (days < kFirstReminder) return std::nullopt;
    days -= (days - kFirstReminder) % kReminderStep;
    return cad->addDays(days);
}

// Example: "09:00:00" is stored as 09:01:00 in LongTimeText, and a second "09:00:00" adds nothing.
// addSecs wraps, so 23:59 is stored as 00:00.
bool TThreadSchedule::ThreadTimeAdd(const QString& aTime) {
    const auto t = TextToTime(aTime);
    if (!t) return false;
    const QString text = LongTimeText(t->addSecs(60));
    if (!FThreadTime.contains(text)) FThreadTime << text;
    return true;
}

// The window is open strictly between t and t + 480 s. Example: with 09:01:00 scheduled, 09:01:00
// itself is closed, 09:08:59 is open and 09:09:00 is closed.
bool TThreadSchedule::isOpen(const QTime& aNow) const {
    if (FThreadTime.isEmpty()) return true;
    for (const QString& text : FThreadTime) {
        const auto t = TextToTime(text);
        if (!t) continue;
        const int since = t->secsTo(aNow);
        if (since > 0 && since < kSendWindowSeconds) return true;
    }
    return false;
}

TSessionControl::TSessionControl(const QString& aFolder)
    : FSessionControl(std::make_unique<TIniManager>(aFolder, QStringLiteral("SessControl"),
                                                    QStringLiteral(".iniEx"))) {
    // An unread document thus counts as no session recorded.
    FSessIni = FSessFim = FSessLastHour = Epoch();
}

TSessionControl::~TSessionControl() = default;

// A missing key falls back to the epoch text, which parses back to Epoch; a missing "Terminated"
// reads false.
void TSessionControl::SessionRead() {
    const QString epoch = DateTimeText(Epoch());
    const auto text = [&](const char* aKey) {
        return FSessionControl
            ->ReadKey(kSection, QLatin1StringView(aKey), NoHeader, epoch, ktString)
            ->AsString();
    };
    FSessIni = DateTimeFromText(text("Inicio"));
    FSessFim = DateTimeFromText(text("Fim"));
    FSessLastHour = DateTimeFromText(text("LastHour"));
    FSessIniTerminate =
        FSessionControl
            ->ReadKey(kSection, QStringLiteral("Terminated"), NoHeader, QStringLiteral("0"), ktBool)
            ->AsBool();
}

bool TSessionControl::SessionWrite(bool aTerminate) {
    FSessIniTerminate = aTerminate;
    FSessionControl->WriteKey(kSection, QStringLiteral("Inicio"), DateTimeText(FSessIni), ktString,
                              NoHeader);
    FSessionControl->WriteKey(kSection, QStringLiteral("Fim"), DateTimeText(FSessFim), ktString,
                              NoHeader);
    FSessionControl->WriteKey(kSection, QStringLiteral("LastHour"), DateTimeText(FSessLastHour),
                              ktString, NoHeader);
    FSessionControl->WriteKey(kSection, QStringLiteral("Terminated"), FSessIniTerminate, ktBool,
                              NoHeader);
    // Returns whether the save succeeded; the fields are changed either way.
    return FSessionControl->Save(QStringLiteral("SessControl"));
}

// Example: a session that ended cleanly yesterday at 23:00 has FSessFim ≤ today 00:00, so it needs
// recalculation. One that ended cleanly today at 08:00 needs it only after a crash report.
bool TSessionControl::NeedsRecalculation(bool aCrashReported, const QDateTime& aNow) const {
    return aCrashReported || FSessIni == Epoch() || !FSessIniTerminate ||
           FSessFim <= QDateTime(aNow.date(), QTime(0, 0));
}

// Loans with no parseable send time, or with no collection date today or later, are left out.
// Seconds are dropped from the key, so 09:00:30 and 09:00:00 share one entry.
QHash<QTime, QStringList> LoansBySendTime(const TEmprestimoManager& aLoans, const QDate& aToday) {
    QHash<QTime, QList<std::pair<QDate, QString>>> found;
    for (const auto& loan : aLoans.p_Emprestimos()) {
        if (loan->p_Deleted() || loan->p_Devolvido()) continue;
        const auto hour = TextToTime(loan->p_CobraHoraEnvio());
        if (!hour) continue;
        std::optional<QDate> next;
        for (const QString& text : loan->p_DatasCobranca())
            if (const auto d = TextToDate(text); d && *d >= aToday && (!next || *d < *next))
                next = d;
        if (!next) continue;
        found[QTime(hour->hour(), hour->minute())].append(
            {*next, LoanCaption(*loan) + QStringLiteral(", ") + DisplayDateText(*next)});
    }
    QHash<QTime, QStringList> lines;
    for (auto it = found.begin(); it != found.end(); ++it) {
        // A stable sort keeps loans with the same date in register order.
        std::stable_sort(it->begin(), it->end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList& out = lines[it.key()];
        for (const auto& f : std::as_const(*it)) out << f.second;
    }
    return lines;
}

bool CatchUpPastDue(TEmprestimo& aLoan, const QDateTime& aNow) {
    // "None" as due date means the loan has none, so there is nothing to catch up.
    if (aLoan.p_Deleted() || aLoan.p_DataAtrazo() == QLatin1String("None")) return false;
    const auto due = TextToDate(aLoan.p_DataAtrazo());
    if (!due)
        throw Exception(QStringLiteral("data de vencimento inválida \"%1\" em %2")
                            .arg(aLoan.p_DataAtrazo(), aLoan.p_ID()));
    const QDate today = aNow.date();
    const auto hour = TextToTime(aLoan.p_CobraHoraEnvio());
    // Example: due on the 10th with send time 09:00. On the 10th at 09:30 it is due, at 08:00 it
    // is not, and on the 11th it is due at any hour. Without a send time it is due only from the
    // day after.
    const bool isDue = today > *due || (today == *due && hour && aNow.time() > *hour);
    if (!isDue) return false;
    const auto last = aLoan.p_DatasCobranca().isEmpty()
                          ? std::optional<QDate>()
                          : TextToDate(aLoan.p_DatasCobranca().last());
    // A last collection date of today or later means today is already covered, so one loan gains
    // at most one date per day.
    if (last && today <= *last) return false;
    aLoan.p_DatasCobranca() << ShortDateText(today);
    aLoan.cobrar();
    return true;
}

// A throw from one loan ends the loop. Later loans are not looked at, nothing is saved, and the
// count returned holds the loans changed in memory before it.
int RecalculateCollections(TEmprestimoManager& aLoans, const QDateTime& aNow) {
    int changed = 0;
    try {
        for (const auto& loan : aLoans.p_Emprestimos())
            if (CatchUpPastDue(*loan, aNow)) ++changed;
        // Nothing changed, nothing written: another program watching the register would
        // read it all again (quillo-remind recalculates at every run while the window is open).
        if (changed > 0) aLoans.save();
    } catch (const Exception& e) {
        ExceptionHandler().set_iLogString(QStringLiteral("Erro ao recalcular: ") + e.message());
    } catch (const std::exception& e) {
        ExceptionHandler().set_iLogString(QStringLiteral("Erro ao recalcular: ") +
                                          QString::fromLocal8Bit(e.what()));
    }
    return changed;
}

}  // namespace quillo
