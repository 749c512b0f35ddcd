// The incoming account's part of the SMTP window: off until turned on, a service or a server of
// the user's own, the SMTP login or another, and "Testar", which says what the server answered.
#pragma once

#include "InboxSettings.h"

#include <QGroupBox>
#include <QPointer>
#include <QThread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TfrmCaixaEntrada : public QGroupBox {
    Q_OBJECT
  public:
    explicit TfrmCaixaEntrada(const QString& aSettingsFolder, QWidget* aParent = nullptr);
    ~TfrmCaixaEntrada() override;

    QComboBox *cbbProvedor, *cbbSeguranca;
    QLineEdit *edtHost, *edtPorta, *edtUsuario, *edtSenha;
    QCheckBox* chkMesmoLogin;
    QSpinBox* spnEspera;
    QPushButton* btnTestarCaixa;
    QLabel* lblCaixaInfo;

    // Shows the stored settings (the password is not read until a test needs it).
    void reload();
    // Writes the settings shown; false with the reason shown.
    bool save();
    // Connects, logs in and examines INBOX on a worker; the answer goes to lblCaixaInfo and
    // testFinished.
    void test();
    bool p_Testing() const { return FWorker != nullptr; }

  Q_SIGNALS:
    void testFinished(bool aOk, const QString& aText);

  private:
    quillo::TInboxSettings fields() const;
    void followPreset();

    quillo::TInboxConfig FConfig;
    QPointer<QThread> FWorker;
    bool FPasswordTyped = false;
};
