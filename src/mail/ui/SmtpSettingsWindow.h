// TfrmSMTPConfig, the SMTP settings window: the mail account, sender identity and server, edited as
// a copy that can be tested before it is accepted.
#pragma once

#include "SmtpSettings.h"

#include <QWidget>

class QCheckBox;
class TfrmCaixaEntrada;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// It works on the program's one TSMTPConfig, shows the stored settings each time it is shown
// and edits a copy of them: only "Aceitar" makes the edits the settings in force. "Testar
// envio" tries the edits on a worker thread; the window stays responsive and may be closed
// meanwhile.
class TfrmSMTPConfig : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmSMTPConfig(TSMTPConfig& aConfig, QWidget* aParent = nullptr);

    QLineEdit *edtNome, *edtEmpresa, *edtEMail, *edtCC, *edtCCO;
    QComboBox* cbbSMTPType;
    QLineEdit *cxtxtdtHost, *cxtxtdtusername, *cxtxtdtporta, *cxtxtdtsenha;
    // A custom account's security (none, STARTTLS, TLS) and "O servidor não pede senha".
    QComboBox* cbbSeguranca;
    QCheckBox* chkSemSenha;
    QPlainTextEdit* mmoInfo;
    QLabel* lblInfo;
    QLabel* lblConditions;
    QLabel* lblSemChaveiro;  // shown while the password is kept in the file, not the keyring
    // Why the stored settings send no reminder (a damaged file, no account chosen).
    QLabel* lblConta;
    QGroupBox* grpServer;
    QPushButton *btnAceitar, *btnTestar;
    // The incoming account, saved with "Aceitar".
    TfrmCaixaEntrada* grpCaixa = nullptr;

  public Q_SLOTS:
    void Aceitar();
    void TestarEnvio();
    void RetornarPadrao();
    void EnableServerGroup();

    // Shows the stored settings again, dropping unaccepted edits.
    void reload();

  protected:
    void showEvent(QShowEvent* aEvent) override;

  private:
    // The security and login controls follow the chosen item: the custom account's own.
    void followCustom();
    void toDraft();
    void fromDraft();
    void showStatus();

    TSMTPConfig& FConfig;
    TSMTPConfig::Fields FDraft;
    QString FConditions;
    bool FConditionsShown = false;
    bool FLoading = false;
};
