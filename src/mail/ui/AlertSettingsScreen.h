#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QSpinBox;
class TfrmAlert;

// The settings of the desktop alerts: how long one stays and the header it shows.
class TfrmAlertConfig : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmAlertConfig(TfrmAlert& aAlerts, QWidget* aParent = nullptr);

    QSpinBox* spnDuracao;
    QLineEdit* edtNome;
    QPushButton *btnAceitar, *btnTestar;

  public Q_SLOTS:
    void Aceitar();
    void Testar();

  private:
    TfrmAlert& FAlerts;
};
