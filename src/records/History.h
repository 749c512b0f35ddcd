// The returned loans ("EmprestimosHist.empst") as the history screen lists them, a loan's story
// as lines to read, and undoing a return made by mistake.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class TEmprestimo;
class TEmprestimoManager;

namespace quillo {

struct THistoryRow {
    QString id;
    QString thing;      // "Livro Duna"
    QString person;     // the other person's name
    QString direction;  // "Emprestado" (lent) or "Tomado" (borrowed)
    QDate lent, due, returned;
    int daysLate = -1;     // -1: no due date, or the return's date is not known
    bool mistake = false;  // registered by mistake: no real loan
};
std::vector<THistoryRow> HistoryRows(const TEmprestimoManager& aHistory);

// Undoes a return made by mistake: the loan goes back among the open loans with its collection
// log (its return's date, condition and photos dropped), then leaves the history. False, with
// nothing changed, when it is not in the history or a register cannot be written.
// aWhy, when given, says why not in words for the user (the thing lent again since).
bool ReopenReturn(TEmprestimoManager& aOpen, const QString& aFolder, const QString& aID,
                  QString* aWhy = nullptr);

}  // namespace quillo
