// TfrmAlertConfig, the settings screen of the desktop alerts: how long one stays, the header it
// shows, and whether the desktop notifications are on.
#pragma once

#include <QWidget>

class QCheckBox;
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
    // Desktop notifications from the program and quillo-remind ("Notificacoes.ini").
    QCheckBox* chkNotificacoes;

  public Q_SLOTS:
    void Aceitar();
    void Testar();

  private:
    TfrmAlert& FAlerts;
};
