// TfrmMyIPs, the chooser of the data server's address: the computers of one workgroup in a
// single-choice list, or the whole network neighbourhood in a tree.
#pragma once

#include "BaseScreen.h"
#include "NetResources.h"

#include <QString>

#include <atomic>
#include <memory>

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTreeWidgetItem;
class TMyNetRes;

class TfrmMyIPs : public TformBasic {
    Q_OBJECT
  public:
    // aSource: the network to read (this machine's providers when none); aWorkgroup: the
    // domain field's first text (Samba's workgroup when empty).
    explicit TfrmMyIPs(QWidget* aParent = nullptr, quillo::TNetSource aSource = {},
                       const QString& aWorkgroup = {});
    ~TfrmMyIPs() override;

    bool p_Result() const { return FResult; }
    const QString& p_IP() const { return FIP; }
    TMyNetRes* tree() const { return FMyNetRes; }
    // A list fill or a tree rebuild is running.
    bool busy() const;

    // Shows the chooser over the main window and waits until it closes; p_Result() then.
    bool ShowModal();

    QListWidget* chklstIPs;
    QLineEdit *edtDominio, *edtIP;
    QPushButton *btnAtualizar, *btnCancelar, *btnOK;
    QRadioButton *rbLista, *rbArvore;
    QButtonGroup* rgModo;
    QWidget* pnlClient;

  public Q_SLOTS:
    // Fills the list with the computers of the domain field's workgroup.
    void Atualizar();
    void SelectMode(int aIndex);

  Q_SIGNALS:
    void closed();
    void busyChanged(bool aBusy);

  protected:
    void hideEvent(QHideEvent* aEvent) override;

  private:
    void ListClicked(QListWidgetItem* aItem);
    void ListChecked(QListWidgetItem* aItem);
    void TreeClicked(QTreeWidgetItem* aItem);
    void setAddress(const QString& aIP);
    void setListBusy(bool aBusy);

    QString FDominio;
    bool FResult = false;
    QString FIP;
    TMyNetRes* FMyNetRes = nullptr;
    quillo::TNetSource FSource;
    int FListGeneration = 0;
    bool FListBusy = false;
    std::shared_ptr<std::atomic<int>> FListThreads = std::make_shared<std::atomic<int>>(0);
};
