// TSMTPConfig, the SMTP account, the sender identity and the two sending operations of the program:
// the logic behind the SMTP settings window.
#pragma once

#include "SmtpClient.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <memory>

class QSettings;
class QThread;

// Sending never runs an event loop of its own. SendMail and FeedBack block the calling
// thread until the server has answered (for workers and batch callers); windows use
// StartSendMail / StartFeedBack / TestarEnvio, which return at once and report through
// mailSent / testFinished, queued to this object's thread. One sending at a time.
class TSMTPConfig : public QObject {
    Q_OBJECT
  public:
    static const QStringList& PresetItems();  // the items of the preset list, in order

    // The fields the window shows (the controls of the same names).
    struct Fields {
        QString Nome = QStringLiteral("Unknow");
        QString Empresa = QStringLiteral("Casa");
        QString EMail;
        QString CC;
        QString CCO;
        int SMTPTypeIndex = 5;  // "Por favor escolha um item"
        QString Host;
        QString Username;
        QString Porta = QStringLiteral("587");
        QString Senha;
        // A custom account's own: how it secures the connection, and whether the server
        // takes mail without a login (then no user name or password is needed).
        TSmtpTransport::Security Seguranca = TSmtpTransport::StartTls;
        bool SemSenha = false;
    };

    explicit TSMTPConfig(QObject* aParent = nullptr);
    ~TSMTPConfig() override;

    Fields& fields() { return FFields; }
    const QString& p_SMTPType() const { return FSMTPType; }
    void set_p_SMTPType(const QString& a) { FSMTPType = a; }
    bool p_TestOK() const { return FTestOK; }
    const QStringList& mmoInfo() const { return FInfo; }
    const QString& lblInfo() const { return FStatus; }
    const QString& conditionsLabel() const { return FConditions; }
    bool conditionsVisible() const { return FConditionsVisible; }
    // What the last ApplySettings made of the fields.
    const TSmtpTransport& transport() const { return FTransport; }
    // Why the stored settings hold no account mail may go through, naming the file and the key
    // (empty: they do). A file that is missing, damaged (empty, binary, another encoding) or
    // lacks the account chosen, or a chosen account without its server, is no account: nothing
    // is sent, and never through the maker's relay unless the user chose it.
    QString accountProblem() const;
    // The folder of "SMTPConfig.ini" (and of the inbox's "Caixa.ini").
    const QString& settingsFolder() const { return FPath; }
    // No desktop keyring answered when the password was last read or saved: it is kept
    // enciphered in SMTPConfig.ini, which only its owner may read.
    bool keyringMissing() const { return FKeyringMissing; }
    // The stored password, read the first time a mail, a test or the settings window needs it,
    // never at start: reading it may wake the keyring. False, with passwordProblem(), when it
    // lies in a keyring that is locked (read again at the next need).
    bool loadPassword();
    const QString& passwordProblem() const { return FPasswordProblem; }
    // The logo attached to every mail (in the program folder).
    void setProgramFolder(const QString& aFolder) { FProgramFolder = aFolder; }

    void Inicializar(const QString& aPath);
    void IniRead();
    void IniWrite();
    bool ApplySettings();
    void selectPreset(int aIndex);
    void RetornarPadrao();
    void Aceitar();
    // The given fields (a window's edits) become the settings and are written.
    void Aceitar(const Fields& aFields);
    // Starts the test sending with the settings in force, or with the given fields without
    // making them the settings. testFinished follows (at once when a field is missing).
    void TestarEnvio();
    void TestarEnvio(const Fields& aFields);
    bool p_Sending() const { return FSending; }
    bool p_Testing() const { return FTesting; }

    // The preset's type word, conditions caption and whether it is shown; an index outside
    // 0..4 fills nothing and gives an empty type.
    struct PresetLook {
        QString type;
        QString conditions;
        bool conditionsVisible = false;
    };
    // Empties the server fields and fills those of the preset (the fields alone).
    static PresetLook ApplyPreset(int aIndex, Fields& aFields);
    static void RelayFields(Fields& aFields);
    // "host:port" of the account in force, or before that of the one stored in aFolder.
    QString serverAddress() const {
        return FFields.Host.trimmed() + u':' + FFields.Porta.trimmed();
    }
    static QString StoredServerAddress(const QString& aFolder);

    // Blocking: true when the server took the mail; false with the reason in mmoInfo.
    bool SendMail(const QString& aAssunto, const QStringList& aMessage, const QString& aFrom,
                  const QString& aTo, const QString& aCC, const QString& aCCO, int aPrioridade,
                  bool aConfirm, const QStringList* aAnexoUsr);
    bool FeedBack(const QString& aAssunto, const QStringList& aMessage, const QString& aFrom,
                  int aPrioridade, bool aConfirm);
    // Non-blocking forms: false when nothing was started (a sending already on its way, or
    // FeedBack without an identity); otherwise mailSent follows. Destroying this object
    // cancels the transfer and drops its outcome.
    bool StartSendMail(const QString& aAssunto, const QStringList& aMessage, const QString& aFrom,
                       const QString& aTo, const QString& aCC, const QString& aCCO, int aPrioridade,
                       bool aConfirm, const QStringList* aAnexoUsr);
    bool StartFeedBack(const QString& aAssunto, const QStringList& aMessage, const QString& aFrom,
                       int aPrioridade, bool aConfirm);

    // The mail SendMail would send, for a sender that sends it itself (on a worker).
    TMailMessage ComposeSendMail(const QString& aAssunto, const QStringList& aMessage,
                                 const QString& aFrom, const QString& aTo, const QString& aCC,
                                 const QString& aCCO, int aPrioridade, bool aConfirm,
                                 const QStringList* aAnexoUsr) const {
        return sendMailMessage(aAssunto, aMessage, aFrom, aTo, aCC, aCCO, aPrioridade, aConfirm,
                               aAnexoUsr);
    }
    // The address every mail of this account goes From: the relay's own for the maker's
    // relay, the user's e-mail (the account's user name when none) for any other account.
    QString senderAddress() const;
    // Whether the fields describe the custom account ("Personalizado").
    static bool IsCustom(const Fields& aFields);
    // The hourly and daily mail limits of a preset index.
    static void MailLimits(int aPresetIndex, int& aPerHour, int& aPerDay);

  Q_SIGNALS:
    void mailSent(bool aOk, const QString& aError);
    void testFinished(bool aOk);
    // The user accepted new settings (the automatic sending may try the account again).
    void settingsAccepted();

  private:
    QString logoPath() const;
    TMailMessage sendMailMessage(const QString& aAssunto, const QStringList& aMessage,
                                 const QString& aFrom, const QString& aTo, const QString& aCC,
                                 const QString& aCCO, int aPrioridade, bool aConfirm,
                                 const QStringList* aAnexoUsr) const;
    TMailMessage feedBackMessage(const QString& aAssunto, const QStringList& aMessage,
                                 const QString& aFrom, int aPrioridade, bool aConfirm) const;
    // The connection the fields describe; false (logged) when the port is not a number.
    bool transportFor(const Fields& aFields, const QString& aType,
                      TSmtpTransport& aTransport) const;
    bool refuseWhileSending(const TMailMessage& aMail, QString* aError);
    // The password lives in the desktop keyring, or where none runs enciphered in the file.
    void readPassword();
    void writePassword();
    bool transfer(const TMailMessage& aMail, QString* aError);
    // A refusal given (the password could not be read) sends nothing: mailSent says so.
    bool startTransfer(const TSmtpTransport& aTransport, const TMailMessage& aMail,
                       const QString& aRefusal = QString());
    // Why the account's password cannot be had for a sending that logs in (empty: it can).
    QString passwordGap();
    void onTransferDone(bool aOk, const QString& aError);

    Fields FFields;
    QString FSMTPType;
    bool FTestOK = false;
    bool FInitiated = false;
    bool FSending = false;
    bool FTesting = false;
    QString FTestTo;
    QPointer<QThread> FWorker;
    std::shared_ptr<std::atomic<bool>> FCancel;
    bool FKeyringMissing = false;
    bool FPasswordRead = false;  // FFields.Senha holds the stored password, or the typed one
    bool FRelayDefaults = false;
    QString FPasswordProblem;
    // The file names the account the user chose (Geral/SMTPType): read from it or accepted.
    bool FStoredChoice = false;
    QString FPath;
    QString FIniFileName;
    std::unique_ptr<QSettings> FIni;
    QString FCompany;
    QStringList FInfo;
    QString FStatus = QStringLiteral("Clique em aceitar para gravar as informações");
    QString FConditions = QStringLiteral("Condições GMail");
    bool FConditionsVisible = true;
    TSmtpTransport FTransport;
    QString FProgramFolder;
};
