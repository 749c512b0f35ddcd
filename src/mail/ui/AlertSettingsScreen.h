// TfrmAlertConfig, the settings screen of the desktop alerts: how long one stays and the header it
// shows.
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QSpinBox;
class TfrmAlert;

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
