// "Relatórios": a page per report, each a table that sorts and exports to CSV; the loans per
// month with a bar chart above their table.
#pragma once

#include "LendingRecord.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QTabWidget;

class TfrmRelatorios : public QDialog {
  public:
    TfrmRelatorios(const std::vector<quillo::TLoanFact>& aFacts, const QDate& aToday,
                   QWidget* aParent = nullptr);
    const std::vector<quillo::TReportTable>& tables() const { return FTables; }
    // Writes table aIndex to aFile (replaced whole); false, said in the log, when it cannot.
    bool exportTable(int aIndex, const QString& aFile);
    // The file chosen for an export (tests answer here); empty: cancelled.
    void set_p_SaveAsker(std::function<QString(const QString& aSuggested)> a) {
        FSaveAsker = std::move(a);
    }

  private:
    QWidget* page(int aIndex);
    std::vector<quillo::TReportTable> FTables;
    std::function<QString(const QString&)> FSaveAsker;
    QTabWidget* pgcRelatorios = nullptr;
    QLabel* FStatus = nullptr;
};
