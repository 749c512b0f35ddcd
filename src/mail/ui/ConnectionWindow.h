// TfrmiNetConnection, the connection settings window over the program's connectivity watch: check
// intervals, probe target, state and log.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TConnectivityWatch;

class TfrmiNetConnection : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmiNetConnection(TConnectivityWatch& aWatch, QWidget* aParent = nullptr);

    QSpinBox *spnInternet, *spnLan;
    QCheckBox* chkAuto;
    QLineEdit* edtURL;
    QPushButton *btnChecar, *btnAceitar;
    QLabel *lblInternet, *lblLan, *lblStatus;
    QPlainTextEdit* mmoLog;

  public Q_SLOTS:
    void refresh();

  private:
    TConnectivityWatch& FWatch;
};
