/*
 * Turns loan registers into one TLoanFact per loan, then sums those facts per person or into
 * report tables. AddLoanFacts appends, so facts from several registers can share one vector.
 * PersonRecordOf, PersonRecordLine and PersonRecordDetails work for one alias. Reports builds four
 * tables, and ReportCsv writes any one of them out. Loans marked deleted never become facts, and
 * facts marked as mistakes are left out of every sum.
 */
#include "LendingRecord.h"

#include "CollectionLog.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <map>

namespace quillo {

void AddLoanFacts(std::vector<TLoanFact>& aFacts, const TEmprestimoManager& aLoans,
                  const QDate& aToday, bool aReminders, const QString& aAlias) {
    for (const auto& e : aLoans.p_Emprestimos()) {
        if (e->p_Deleted()) continue;
        // The alias is the text before the first tab of p_Quem. With aAlias given, only matching
        // aliases are kept, ignoring case; an empty aAlias keeps all.
        const QString alias = e->p_Quem().section(u'\t', 0, 0);
        if (!aAlias.isEmpty() && alias.compare(aAlias, Qt::CaseInsensitive) != 0) continue;
        TLoanFact f;
        f.alias = alias;
        f.person = OtherPersonName(*e);
        f.thing = QString(e->p_OQ()).replace(u'\t', u' ');
        f.lent = LentToOther(*e);
        f.lentOn = TextToDate(e->p_DataCad()).value_or(QDate());
        f.due = DueDate(*e).value_or(QDate());
        if (const auto when = ReturnedAt(*e))
            f.returned = when->date();
        else if (e->p_Devolvido())
            f.returned = f.lentOn;  // returned before its date was kept: not late by what is known
        // An open loan is measured up to aToday and a returned one up to its return, never below
        // zero. Due five days before aToday and still open gives 5; returned two days early gives
        // 0. Without a due date the value stays 0.
        const QDate until = f.returned.isValid() ? f.returned : aToday;
        if (f.due.isValid()) f.daysLate = int(std::max<qint64>(0, f.due.daysTo(until)));
        f.mistake = ReturnedByMistake(*e);
        if (aReminders) {
            // Counting needs the log; a loan's log is read on first use.
            e->CobraCreate();
            f.reminders = 0;
            // Only entries whose mail went out are counted. Without aReminders the count stays -1.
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
        // lastLoan is the latest known lending date; facts without a lending date are skipped
        // here.
        if (f.lentOn.isValid() && (!r.lastLoan.isValid() || f.lentOn > r.lastLoan))
            r.lastLoan = f.lentOn;
        // -1 means not counted, so only positive counts are added. A person whose reminders were
        // never counted gets 0.
        if (f.reminders > 0) r.reminders += f.reminders;
        // Open loans count only as overdue now. The lateness totals come from returned loans
        // alone.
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
    // For example, late returns of 4 and 9 days give an average of 6.5 and a most of 9. With no
    // late return the average stays 0.
    if (r.returnedLate > 0) r.averageDaysLate = double(lateDays) / r.returnedLate;
    return r;
}

namespace {
QString count(int n, const char* one, const char* many) {
    // The singular word is used only when n is exactly 1, so 0 takes the plural.
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}
QString days(double d) {
    // Whole values are shown with no decimals and others with one, in the default locale's format:
    // 6.0 is shown as "6".
    return QLocale().toString(d, 'f', d == int(d) ? 0 : 1);
}
}  // namespace

QString PersonRecordLine(const TPersonRecord& r) {
    if (r.loans == 0) return QStringLiteral("Nenhum empréstimo até agora");
    QStringList parts{count(r.loans, "empréstimo", "empréstimos")};
    // With a single late return, the average is that one loan's days late.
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
        << QStringLiteral("Abertos agora: %1; atrasados: %2").arg(r.open).arg(r.overdueNow)
        << QStringLiteral("Devolvidos: %1, com atraso: %2").arg(r.returned).arg(r.returnedLate);
    if (r.returnedLate > 0)
        out << QStringLiteral("Atraso médio: %1 dias; maior atraso: %2 dias")
                   .arg(days(r.averageDaysLate))
                   .arg(r.mostDaysLate);
    if (r.lastLoan.isValid())
        out << QStringLiteral("Último empréstimo: ") + DisplayDateText(r.lastLoan);
    // This line is always given, with 0 when reminders were not counted.
    out << QStringLiteral("Lembretes por e-mail necessários: %1").arg(r.reminders);
    return out;
}

std::vector<TReportTable> Reports(const std::vector<TLoanFact>& aFacts, const QDate& aToday) {
    struct Person {
        QString name;
        int loans = 0, late = 0, overdue = 0;
        qint64 daysLate = 0;
        int most = 0;
        QStringList overdueThings;
        qint64 overdueDays = 0;
    };
    std::map<QString, int> things;
    std::map<QString, Person> people;  // by alias, lower case
    std::map<QDate, int> months;
    // The twelve months are seeded first, so a month with no loans still gets a row of 0. With
    // aToday in March, they run from April of the year before to that March. Loans lent outside
    // them are not counted in this table.
    const QDate firstMonth = QDate(aToday.year(), aToday.month(), 1).addMonths(-11);
    for (int i = 0; i < 12; ++i) months[firstMonth.addMonths(i)] = 0;
    for (const TLoanFact& f : aFacts) {
        if (f.mistake) continue;
        ++things[f.thing];
        // People are grouped by lowercased alias. The name shown comes from the group's last fact,
        // or is the alias when that fact has no name.
        Person& p = people[f.alias.toLower()];
        p.name = f.person.isEmpty() ? f.alias : f.person;
        ++p.loans;
        if (!f.open() && f.daysLate > 0) {
            ++p.late;
            p.daysLate += f.daysLate;
            p.most = std::max(p.most, f.daysLate);
        }
        if (f.open() && f.daysLate > 0) {
            ++p.overdue;
            p.overdueDays += f.daysLate;
            p.overdueThings << f.thing;
        }
        if (f.lentOn.isValid()) {
            const QDate month(f.lentOn.year(), f.lentOn.month(), 1);
            if (auto m = months.find(month); m != months.end()) ++m->second;
        }
    }
    const QLocale locale;
    // Same format as days(): no decimals for whole values, one otherwise.
    auto number = [&](double d) { return locale.toString(d, 'f', d == qint64(d) ? 0 : 1); };
    std::vector<TReportTable> out;

    TReportTable most{QStringLiteral("Mais emprestadas"),
                      {QStringLiteral("Coisa"), QStringLiteral("Empréstimos")},
                      {}};
    std::vector<std::pair<QString, int>> sortedThings(things.begin(), things.end());
    // stable_sort keeps the map's key order among equal counts, so tied things stay ordered by
    // their text.
    std::stable_sort(sortedThings.begin(), sortedThings.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [thing, n] : sortedThings) most.rows << QStringList{thing, QString::number(n)};
    out.push_back(std::move(most));

    TReportTable who{QStringLiteral("Pessoas"),
                     {QStringLiteral("Pessoa"), QStringLiteral("Empréstimos"),
                      QStringLiteral("Devolvidos com atraso"), QStringLiteral("Dias de atraso"),
                      QStringLiteral("Atraso médio"), QStringLiteral("Maior atraso")},
                     {}};
    std::vector<const Person*> sortedPeople;
    for (const auto& [key, p] : people) sortedPeople.push_back(&p);
    // Most loans first; among equals, most days late.
    std::stable_sort(
        sortedPeople.begin(), sortedPeople.end(), [](const Person* a, const Person* b) {
            return a->loans != b->loans ? a->loans > b->loans : a->daysLate > b->daysLate;
        });
    // The average column is left blank, not 0, for people with no late return.
    for (const Person* p : sortedPeople)
        who.rows << QStringList{p->name,
                                QString::number(p->loans),
                                QString::number(p->late),
                                QString::number(p->daysLate),
                                p->late ? number(double(p->daysLate) / p->late) : QString(),
                                QString::number(p->most)};
    out.push_back(std::move(who));

    TReportTable perMonth{
        QStringLiteral("Por mês"), {QStringLiteral("Mês"), QStringLiteral("Empréstimos")}, {}};
    // The month map is ordered by date, so rows run oldest first.
    for (const auto& [month, n] : months)
        perMonth.rows << QStringList{locale.toString(month, QStringLiteral("MMM yyyy")),
                                     QString::number(n)};
    out.push_back(std::move(perMonth));

    TReportTable overdue{QStringLiteral("Atrasados agora"),
                         {QStringLiteral("Pessoa"), QStringLiteral("Atrasados"),
                          QStringLiteral("Dias de atraso somados"), QStringLiteral("Coisas")},
                         {}};
    // Lists only people with overdue open loans, the most summed days first.
    std::vector<const Person*> late;
    for (const auto& [key, p] : people)
        if (p.overdue > 0) late.push_back(&p);
    std::stable_sort(late.begin(), late.end(), [](const Person* a, const Person* b) {
        return a->overdueDays > b->overdueDays;
    });
    for (const Person* p : late)
        overdue.rows << QStringList{p->name, QString::number(p->overdue),
                                    QString::number(p->overdueDays),
                                    p->overdueThings.join(QStringLiteral(", "))};
    out.push_back(std::move(overdue));
    return out;
}

QString ReportCsv(const TReportTable& aTable) {
    // A field is quoted only when it holds a comma, a quote or a line end, and inner quotes are
    // doubled: He said "hi" becomes "He said ""hi""".
    auto field = [](const QString& a) {
        if (!a.contains(u',') && !a.contains(u'"') && !a.contains(u'\n') && !a.contains(u'\r'))
            return a;
        return u'"' + QString(a).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    };
    QString out;
    auto line = [&](const QStringList& aFields) {
        QStringList f;
        for (const QString& s : aFields) f << field(s);
        out += f.join(u',') + QStringLiteral("\r\n");
    };
    // The header row comes first; every row, the header included, ends with CRLF.
    line(aTable.headers);
    for (const QStringList& row : aTable.rows) line(row);
    return out;
}

}  // namespace quillo
