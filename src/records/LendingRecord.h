// What the loans so far say of a person, before lending to them again, and the reports over
// every loan: one fact per loan, open or returned, and the sums made of them.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class TEmprestimo;
class TEmprestimoManager;

namespace quillo {

struct TLoanFact {
    QString alias;       // the other person's alias
    QString person;      // and name
    QString thing;       // "Livro Duna"
    bool lent = true;    // lent to them, or borrowed from them
    QDate lentOn, due;   // due: invalid for an open-ended loan
    QDate returned;      // invalid while open
    int daysLate = 0;    // returned after its due date by, or overdue now by
    int reminders = -1;  // reminder mails sent; -1 when not counted
    bool mistake = false;
    bool open() const { return !returned.isValid(); }
};

// One fact per loan of aLoans; reminders are counted (their logs read) only with aReminders.
void AddLoanFacts(std::vector<TLoanFact>& aFacts, const TEmprestimoManager& aLoans,
                  const QDate& aToday, bool aReminders, const QString& aAlias = {});

struct TPersonRecord {
    int loans = 0;
    int open = 0;
    int overdueNow = 0;
    int returned = 0;
    int returnedLate = 0;
    double averageDaysLate = 0;  // of the late returns
    int mostDaysLate = 0;
    QDate lastLoan;
    int reminders = 0;  // reminder mails it took
};
// Loans registered by mistake are no loans.
TPersonRecord PersonRecordOf(const std::vector<TLoanFact>& aFacts, const QString& aAlias);
// "3 empréstimos, 1 devolvido com 12 dias de atraso, 1 aberto".
QString PersonRecordLine(const TPersonRecord& aRecord);
// The same at length, a line each.
QStringList PersonRecordDetails(const TPersonRecord& aRecord);

// One table of the reports: its title, its columns and its rows, as shown and exported.
struct TReportTable {
    QString title;
    QStringList headers;
    QList<QStringList> rows;
};
// "Mais emprestadas", "Pessoas", "Por mês" (the twelve months up to aToday's, oldest first:
// month and loans) and "Atrasados agora"; loans registered by mistake are left out.
std::vector<TReportTable> Reports(const std::vector<TLoanFact>& aFacts, const QDate& aToday);
// The table as CSV (RFC 4180: commas, fields quoted when they need it, CRLF line ends).
QString ReportCsv(const TReportTable& aTable);

}  // namespace quillo
