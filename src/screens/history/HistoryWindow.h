// "Histórico": the returned loans in a grid that finds as one types, filters by direction,
// person and period and sorts by any column; the selected loan's story beside it; and
// "Reabrir" for a return made by mistake. A long history is read on a worker while the
// window shows.
#pragma once

#include "History.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QThread;
class Registers;
class TEmprestimoManager;
class HistoryFilter;
class TLoanTimelineView;

class TfrmHistorico : public QDialog {
  public:
    explicit TfrmHistorico(Registers& aRegisters, QWidget* aParent = nullptr);
    ~TfrmHistorico() override;

    // Called after a loan went back to the open loans (the dashboard lists it again).
    void set_onReopened(std::function<void()> a) { FOnReopened = std::move(a); }
    // True once the history is read and listed.
    bool loaded() const { return FLoaded; }

  private:
    void build();
    void read();
    void fill();
    void applyFilter();
    void showCurrent();
    QString currentId() const;
    void reopen();

    Registers& FRegisters;
    std::function<void()> FOnReopened;
    // Read on the worker, handed over when it finishes.
    std::unique_ptr<TEmprestimoManager> FHistory;
    std::vector<quillo::THistoryRow> FRows;
    QPointer<QThread> FReader;
    bool FLoaded = false;

    QLineEdit* edtBusca = nullptr;
    QComboBox* cbxDirecao = nullptr;
    QComboBox* cbxPessoa = nullptr;
    QCheckBox* chkPeriodo = nullptr;
    QCheckBox* chkEngano = nullptr;
    QDateEdit* dtDe = nullptr;
    QDateEdit* dtAte = nullptr;
    QTableView* grdHistorico = nullptr;
    QStandardItemModel* FModel = nullptr;
    HistoryFilter* FFilter = nullptr;
    TLoanTimelineView* trvLinhaDoTempo = nullptr;
    QPushButton* btnReabrir = nullptr;
    QLabel* lblStatus = nullptr;
};
