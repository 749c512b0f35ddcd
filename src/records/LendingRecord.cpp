#include "LendingRecord.h"

#include "CollectionLog.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"

#include <QLocale>

namespace quillo {

void AddLoanFacts(std::vector<TLoanFact>& aFacts, const TEmprestimoManager& aLoans,
                  const QDate& aToday, bool aReminders, const QString& aAlias) {
    for (const auto& e : aLoans.p_Emprestimos()) {
        if (e->p_Deleted()) continue;
        const QString alias = e->p_Quem().section(u'\t', 0, 0);
        if (!aAlias.isEmpty() && alias.compare(aAlias, Qt::CaseInsensitive) != 0) continue;
        TLoanFact f;
        f.alias = alias;
        f.person = e->p_Quem().section(u'\t', 1).trimmed();
        if (f.person.isEmpty()) f.person = alias;
        f.thing = QString(e->p_OQ()).replace(u'\t', u' ');
        f.lent = e->p_ParaDe().compare(QLatin1String("De"), Qt::CaseInsensitive) != 0;
        f.lentOn = TextToDate(e->p_DataCad()).value_or(QDate());
        if (e->p_CobraQuando() != TEmprestimo::Indeterminado())
            f.due = TextToDate(e->p_DataAtrazo()).value_or(QDate());
        if (const QStringList when = e->p_Extra(QStringLiteral("DevolvidoEm")); !when.isEmpty())
            f.returned = TextToDate(when.first().section(u' ', 0, 0)).value_or(QDate());
        else if (e->p_Devolvido())
            f.returned = f.lentOn;  // returned before its date was kept: not late by what is known
        const QDate until = f.returned.isValid() ? f.returned : aToday;
        if (f.due.isValid()) f.daysLate = int(std::max<qint64>(0, f.due.daysTo(until)));
        f.mistake = ReturnedByMistake(*e);
        if (aReminders) {
            // Counting needs the log; a loan's log is read on first use.
            e->CobraCreate();
            f.reminders = 0;
            for (const auto& c : e->p_CobrancaManager()->cobrancas())
                if (c->p_EmailEnviado()) ++f.reminders;
        }
        aFacts.push_back(std::move(f));
    }
}

TPersonRecord PersonRecordOf(const std::vector<TLoanFact>& aFacts, const QString& aAlias) {
    TPersonRecord r;
    qint64 lateDays = 0;
    for (const TLoanFact& f : aFacts) {
        if (f.mistake || f.alias.compare(aAlias, Qt::CaseInsensitive) != 0) continue;
        ++r.loans;
        if (f.lentOn.isValid() && (!r.lastLoan.isValid() || f.lentOn > r.lastLoan))
            r.lastLoan = f.lentOn;
        if (f.reminders > 0) r.reminders += f.reminders;
        if (f.open()) {
            ++r.open;
            if (f.daysLate > 0) ++r.overdueNow;
            continue;
        }
        ++r.returned;
        if (f.daysLate > 0) {
            ++r.returnedLate;
            lateDays += f.daysLate;
            r.mostDaysLate = std::max(r.mostDaysLate, f.daysLate);
        }
    }
    if (r.returnedLate > 0) r.averageDaysLate = double(lateDays) / r.returnedLate;
    return r;
}

namespace {
QString count(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}
QString days(double d) {
    return QLocale().toString(d, 'f', d == int(d) ? 0 : 1);
}
}  // namespace

QString PersonRecordLine(const TPersonRecord& r) {
    if (r.loans == 0) return QStringLiteral("Nenhum empréstimo até agora");
    QStringList parts{count(r.loans, "empréstimo", "empréstimos")};
    if (r.returnedLate == 1)
        parts << QStringLiteral("1 devolvido com %1 dias de atraso").arg(days(r.averageDaysLate));
    else if (r.returnedLate > 1)
        parts << QStringLiteral("%1 devolvidos com atraso (média de %2 dias)")
                     .arg(r.returnedLate)
                     .arg(days(r.averageDaysLate));
    else if (r.returned > 0)
        parts << QStringLiteral("nenhum devolvido com atraso");
    if (r.open > 0) parts << count(r.open, "aberto", "abertos");
    if (r.overdueNow > 0) parts << count(r.overdueNow, "atrasado agora", "atrasados agora");
    return parts.join(QStringLiteral(", "));
}

QStringList PersonRecordDetails(const TPersonRecord& r) {
    QStringList out;
    out << QStringLiteral("Empréstimos até agora: %1").arg(r.loans)
        << QStringLiteral("Abertos agora: %1 (%2 atrasado(s))").arg(r.open).arg(r.overdueNow)
        << QStringLiteral("Devolvidos: %1, com atraso: %2").arg(r.returned).arg(r.returnedLate);
    if (r.returnedLate > 0)
        out << QStringLiteral("Atraso médio: %1 dias; maior atraso: %2 dias")
                   .arg(days(r.averageDaysLate))
                   .arg(r.mostDaysLate);
    if (r.lastLoan.isValid())
        out << QStringLiteral("Último empréstimo: ") + DisplayDateText(r.lastLoan);
    out << QStringLiteral("Lembretes por e-mail que foram precisos: %1").arg(r.reminders);
    return out;
}

}  // namespace quillo
