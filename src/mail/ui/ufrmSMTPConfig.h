/*
 * Declares the SMTP settings window: its form fields and server group, the four button slots, and
 * the private toConfig and fromConfig over the TSMTPConfig it edits.
 */
#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TSMTPConfig;

// The SMTP settings window over the program's one TSMTPConfig.
class TfrmSMTPConfig : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSMTPConfig(TSMTPConfig& aConfig, QWidget* aParent = nullptr);

    QLineEdit *edtNome, *edtEmpresa, *edtEMail, *edtCC, *edtCCO;
    QComboBox* cbbSMTPType;
    QLineEdit *cxtxtdtHost, *cxtxtdtusername, *cxtxtdtporta, *cxtxtdtsenha;
    QPlainTextEdit* mmoInfo;
    QLabel* lblInfo;
    QLabel* lblConditions;
    QGroupBox* grpServer;

public Q_SLOTS:
    void Aceitar();
    void TestarEnvio();
    void RetornarPadrao();
    void EnableServerGroup();

private:
    void toConfig();
    void fromConfig();

    // Held by reference, so the configuration must outlive the window.
    TSMTPConfig& FConfig;
    bool FLoading = false;
};
