/*
 * Builds the history screen's rows from the returned-loans register, and moves one loan from that
 * register back into the open loans. HistoryRows works only from the loans in memory. ReopenReturn
 * opens the history itself, saves the open loans first and the history second, and logs each
 * outcome.
 */
#include "History.h"

#include "CollectionLog.h"
#include "Exceptions.h"
#include "LoanExtras.h"
#include "LoanSections.h"
#include "Loans.h"
#include "LocaleText.h"

namespace quillo {

std::vector<THistoryRow> HistoryRows(const TEmprestimoManager& aHistory) {
    std::vector<THistoryRow> rows;
    rows.reserve(aHistory.p_Emprestimos().size());
    for (const auto& e : aHistory.p_Emprestimos()) {
        if (e->p_Deleted()) continue;
        THistoryRow row;
        row.id = e->p_ID();
        row.thing = QString(e->p_OQ()).replace(u'\t', u' ');
        row.person = OtherPersonName(*e);
        row.direction = LentToOther(*e) ? QStringLiteral("Emprestado") : QStringLiteral("Tomado");
        row.lent = TextToDate(e->p_DataCad()).value_or(QDate());
        row.due = DueDate(*e).value_or(QDate());
        if (const auto when = ReturnedAt(*e)) row.returned = when->date();
        row.mistake = ReturnedByMistake(*e);
        // daysLate is set only when both dates are known, and never goes below zero. Due on day 10
        // and returned on day 13 gives 3; returned on day 8 gives 0. Otherwise it keeps -1.
        if (row.due.isValid() && row.returned.isValid())
            row.daysLate = int(std::max<qint64>(0, row.due.daysTo(row.returned)));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool ReopenReturn(TEmprestimoManager& aOpen, const QString& aFolder, const QString& aID,
                  QString* aWhy) {
    TEmprestimoManager history(QStringLiteral("EmprestimosHist"), aFolder);
    // With lazy logs, opening the history reads none of its loans' collection logs.
    history.set_p_LogLoading(TLogLoading::Lazy);
    history.initialize();
    if (history.findByID(aID) < 0) return false;
    if (aOpen.byID(aID)) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Reabrir: \"%1\" já está em aberto; nada mudou").arg(aID));
        return false;
    }
    // The thing lent again since: reopening would lend it twice.
    const QString thing = history.p_EmprestimoAtu()->p_OQ();
    // Only loans not marked deleted count, and the thing text must match exactly, tabs included.
    for (const auto& e : aOpen.p_Emprestimos())
        if (!e->p_Deleted() && e->p_OQ() == thing) {
            const QString why = QStringLiteral("%1 está num empréstimo em aberto desde então")
                                    .arg(QString(thing).replace(u'\t', u' '));
            ExceptionHandler().set_iLogString(
                QStringLiteral("Reabrir: \"%1\" não reaberto: %2").arg(aID, why));
            if (aWhy) *aWhy = why;
            return false;
        }
    // The open loans first: cut before the history is written, the loan is open (and still
    // listed as returned), never in neither. Its collection log stays the one on disk.
    aOpen.takeFrom(history, aID);
    if (aOpen.findByID(aID) < 0) return false;
    TEmprestimo& loan = *aOpen.p_EmprestimoAtu();
    loan.set_p_Devolvido(false);
    ClearReturn(loan);
    // When the open loans cannot be saved, the copy just taken is marked deleted, so aOpen does
    // not list it as open.
    if (!aOpen.save()) {
        loan.Delete(true);
        return false;
    }
    // Makes this loan the history's current entry again, so the delete below applies to it.
    history.findByID(aID);
    history.p_EmprestimoAtu()->Delete(true);
    // A failed history save still returns true, because the loan is open either way; it is only
    // listed in both registers.
    if (!history.save()) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Reabrir: \"%1\" voltou aos empréstimos em aberto, mas o histórico "
                           "não pôde ser gravado e ainda o lista")
                .arg(aID));
        return true;
    }
    ExceptionHandler().set_iLogString(
        QStringLiteral("Reabrir: \"%1\" voltou aos empréstimos em aberto").arg(aID));
    return true;
}

}  // namespace quillo
