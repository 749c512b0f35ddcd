// TfrmBasicConfig, the basic settings: background picture, document folder, password system and
// database connection, kept in "BasicConfig.ini" and "bdParam.ini".
#pragma once

#include "NetResources.h"

#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSettings;
class TfrmMyIPs;

enum TSSenha { ssBasic, ssBD, ssNone };

class TfrmBasicConfig : public QWidget {
    Q_OBJECT
  public:
    // Reads "BasicConfig.ini" of the settings folder and sets the data folders of the run.
    explicit TfrmBasicConfig(QWidget* aParent = nullptr);
    // Writes the settings back.
    ~TfrmBasicConfig() override;

    void IniWrite();
    void SetBackground();
    void IncLog(const QString& aLog);
    bool WriteParamBD(const QString& aPath, const QStringList& aParams);
    // The lines of "bdParam.ini" for the current fields.
    QStringList ParamBDLines() const;

    const QString& iImagem() const { return FImagem; }
    QString iFolder() const;
    TSSenha iSSenha() const { return FSSenha; }
    void set_iSSenha(TSSenha a) { FSSenha = a; }
    // "Avançado..." shows only while something answers it.
    void set_iAvancado(std::function<void()> a);
    // The network "IP do Servidor" reads, and the workgroup it starts with (tests give their
    // own; by default this machine's providers and Samba's workgroup).
    void set_iNetSource(quillo::TNetSource aSource, const QString& aWorkgroup = {});
    // The server chooser, once "IP do Servidor" was clicked.
    TfrmMyIPs* chooser() const { return FChooser; }

    QLineEdit *edtBackground, *edtDocumentFolder, *edtBD, *edtIP;
    QLineEdit *cxTextEdPorta, *cxTextEdUserName, *cxTextEdSenha, *edtRole, *edtSqlDialect;
    QComboBox* cbbTipoConexao;
    QRadioButton *rbBasico, *rbBD, *rbNenhum;
    QButtonGroup* rgSistemaSenha;
    QPushButton *btnAceitar, *btnAvancado, *btnTestar;
    QPushButton *lnkImagem, *lnkPasta, *lnkBD, *lnkIP;
    QPlainTextEdit* mmoInformacoes;

  public Q_SLOTS:
    void Aceitar();
    void EscolherPasta();
    void EscolherImagem();
    void EscolherBD();
    void EscolherIP();

  protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

  private:
    void IniRead();
    // The database passwords, read from the keyring when the user goes to the password field
    // or accepts, never at start (the screen is shown then); false while the keyring is locked.
    bool readSecrets();
    QString defaultPassword() const;

    QString FImagem;
    TSSenha FSSenha = ssNone;
    std::function<void()> FAvancado;
    quillo::TNetSource FNetSource;
    QString FWorkgroup;
    TfrmMyIPs* FChooser = nullptr;
    std::unique_ptr<QSettings> FIni;
    QString FIniFileName;
    QString FOlderFolder;
    QString FDefaultPassword;
    bool FSecretsRead = false;
    QString FStoredPassword;      // as read: an unchanged one is not written again at exit
    bool FKeyringWarned = false;  // "Informações" already says that no keyring runs
};

class TfrmBasicConfigA : public TfrmBasicConfig {
    Q_OBJECT
  public:
    explicit TfrmBasicConfigA(QWidget* aParent = nullptr);
};
