#pragma once

#include "SmtpClient.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QSettings;

// The SMTP account, the sender identity and the two sending operations of the program:
// the logic of the SMTP settings window, which shows and edits these fields.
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
    // The logo attached to every mail (in the program folder).
    void setProgramFolder(const QString& aFolder) { FProgramFolder = aFolder; }

    void Inicializar(const QString& aPath);
    void IniRead();
    void IniWrite();
    bool ApplySettings();
    void selectPreset(int aIndex);
    void RetornarPadrao();
    void Aceitar();
    void TestarEnvio();

    bool SendMail(const QString& aAssunto, const QStringList& aMessage, const QString& aFrom, const QString& aTo,
                  const QString& aCC, const QString& aCCO, int aPrioridade, bool aConfirm,
                  const QStringList* aAnexoUsr);
    bool FeedBack(const QString& aAssunto, const QStringList& aMessage, const QString& aFrom, int aPrioridade,
                  bool aConfirm);

    // The hourly and daily mail limits of a preset index.
    static void MailLimits(int aPresetIndex, int& aPerHour, int& aPerDay);

private:
    QString logoPath() const;
    // Runs the transfer on a worker thread while this thread's event loop keeps running.
    bool transfer(const TMailMessage& aMail, QString* aError);

    Fields FFields;
    QString FSMTPType;
    bool FTestOK = false;
    bool FInitiated = false;
    bool FSending = false;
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
