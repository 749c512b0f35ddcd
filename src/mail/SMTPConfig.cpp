/*
 * Holds the state behind the SMTP settings window: the editable fields, the chosen preset, the
 * status texts and the transport derived from them. Inicializar must run first: it opens
 * SMTPConfig.ini in the given folder and loads it through IniRead, and IniRead and IniWrite do
 * nothing before it. IniRead and selectPreset fill FFields, ApplySettings turns FFields into
 * FTransport, and Aceitar and TestarEnvio call ApplySettings before saving or sending. SendMail
 * and FeedBack build a TMailMessage and hand it to transfer, which runs SmtpSend on a worker
 * thread with the last FTransport and appends any error text to FInfo.
 */
#include "SMTPConfig.h"

#include "MailSettings.h"
#include "uException.h"
#include "uMyEncrypt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

// Each position matches the preset index used by selectPreset and MailLimits: 0 to 4 are the
// presets, and 5 is the prompt, which is also the default SMTPTypeIndex in Fields.
const QStringList& TSMTPConfig::PresetItems() {
    static const QStringList items = {"Tervia NoReply", "Pop", "Hotmail", "GMail", "Yahoo", "Por favor escolha um item"};
    return items;
}

// Starts from the relay account of the mail settings, and Porta keeps its default of 587 from
// Fields. Without a QCoreApplication the program folder stays empty, so logoPath starts with '/'
// until setProgramFolder sets a folder.
TSMTPConfig::TSMTPConfig(QObject* aParent) : QObject(aParent) {
    FFields.Host = Mail().relayHost;
    FFields.Username = Mail().relayUser;
    FFields.Senha = Mail().relayPassword;
    if (QCoreApplication::instance()) FProgramFolder = QCoreApplication::applicationDirPath();
}

TSMTPConfig::~TSMTPConfig() = default;

// Index 0 allows 1 mail an hour and 6 a day, and indexes 1 to 4 allow 500 and 12000. Any other
// index, including the prompt at 5, gives 0 for both.
void TSMTPConfig::MailLimits(int aPresetIndex, int& aPerHour, int& aPerDay) {
    if (aPresetIndex == 0) {
        aPerHour = 1;
        aPerDay = 6;
    } else if (aPresetIndex >= 1 && aPresetIndex <= 4) {
        aPerHour = 500;
        aPerDay = 12000;
    } else {
        aPerHour = 0;
        aPerDay = 0;
    }
}

// Runs only once, so a second call is ignored even when it passes another path. Both 'C:/cfg' and
// 'C:/cfg/' give 'C:/cfg/SMTPConfig.ini'.
void TSMTPConfig::Inicializar(const QString& aPath) {
    if (FInitiated) return;
    FInitiated = true;
    FPath = aPath;
    FIniFileName = (aPath.endsWith(u'/') ? aPath : aPath + u'/') + QStringLiteral("SMTPConfig.ini");
    FIni = std::make_unique<QSettings>(FIniFileName, QSettings::IniFormat);
    IniRead();
}

// Puts back the relay host, user, password and port 587, and leaves the sender identity fields as
// they are.
void TSMTPConfig::RetornarPadrao() {
    FFields.Host = Mail().relayHost;
    FFields.Username = Mail().relayUser;
    FFields.Porta = QStringLiteral("587");
    FFields.Senha = Mail().relayPassword;
}

// Empties the server fields before filling in the preset's, so a preset without a host (Pop) or an
// index outside 0 to 4 leaves them blank. An out-of-range index still stores SMTPTypeIndex but
// keeps the previous FSMTPType and condition texts. Index 0 refills all four fields through
// RetornarPadrao.
void TSMTPConfig::selectPreset(int aIndex) {
    FFields.SMTPTypeIndex = aIndex;
    FFields.Host.clear();
    FFields.Username.clear();
    FFields.Porta.clear();
    FFields.Senha.clear();
    switch (aIndex) {
        case 0:
            FSMTPType = QStringLiteral("TerviaNoReply");
            RetornarPadrao();
            FConditions = QStringLiteral("Limitações Tervia");
            FConditionsVisible = true;
            break;
        case 1:
            FSMTPType = QStringLiteral("Pop");
            FFields.Porta = QStringLiteral("26");
            FConditionsVisible = false;
            break;
        case 2:
            FSMTPType = QStringLiteral("Hotmail");
            FFields.Host = Mail().hotmailHost;
            FFields.Porta = QStringLiteral("587");
            FConditionsVisible = false;
            break;
        case 3:
            FSMTPType = QStringLiteral("GMail");
            FFields.Host = Mail().gmailHost;
            FFields.Porta = QStringLiteral("465");
            FConditions = QStringLiteral("Condições GMail");
            FConditionsVisible = true;
            break;
        case 4:
            FSMTPType = QStringLiteral("Yahoo");
            FFields.Host = Mail().yahooHost;
            FFields.Porta = QStringLiteral("587");
            FConditions = QStringLiteral("Condições Yahoo");
            FConditionsVisible = true;
            break;
        default: break;
    }
}

// selectPreset runs first so that FSMTPType and the condition texts are set. The SMTP keys read
// next overwrite its host, user and port, and fall back to the relay account and 587 when they are
// absent.
void TSMTPConfig::IniRead() {
    if (!FInitiated) return;
    QSettings& ini = *FIni;
    selectPreset(ini.value(QStringLiteral("Geral/SMTPType"), 0).toInt());
    FFields.Nome = ini.value(QStringLiteral("Geral/UserName"), QStringLiteral("Usuário")).toString();
    FFields.Empresa = ini.value(QStringLiteral("Geral/Empresa"), QStringLiteral("Empresa")).toString();
    FFields.EMail = ini.value(QStringLiteral("Geral/email"), Mail().contactAddress).toString();
    FFields.CC = ini.value(QStringLiteral("Geral/CC"), Mail().contactAddress).toString();
    FFields.CCO = ini.value(QStringLiteral("Geral/CCO"), Mail().contactAddress).toString();
    FFields.Host = ini.value(QStringLiteral("SMTP/Host"), Mail().relayHost).toString();
    FFields.Username = ini.value(QStringLiteral("SMTP/Username"), Mail().relayUser).toString();
    FFields.Porta = ini.value(QStringLiteral("SMTP/Porta"), QStringLiteral("587")).toString();
    // When the key is absent or empty, the password always ends up as the relay password,
    // whichever preset was read. When CryptText throws, the exception is only logged and Senha
    // keeps what selectPreset left, which is blank for every preset except 0.
    const QString stored = ini.value(QStringLiteral("SMTP/Senha")).toString();
    if (!stored.isEmpty()) {
        try {
            FFields.Senha = CryptText(QStringLiteral("D"), stored, QString());
        } catch (const Exception& e) {
            ExceptionHandler().set_iLogString(QStringLiteral("SMTPConfig.ini: senha ilegível (%1)").arg(e.message()));
        }
    } else if (FFields.Senha.isEmpty()) {
        FFields.Senha = Mail().relayPassword;  // the field's initial value
    }
    // The result is ignored here, so an unparsable port only reports the error and leaves the
    // previous FTransport in place.
    ApplySettings();
}

void TSMTPConfig::IniWrite() {
    if (!FInitiated) return;
    QSettings& ini = *FIni;
    ini.setValue(QStringLiteral("Geral/SMTPType"), FFields.SMTPTypeIndex);
    ini.setValue(QStringLiteral("Geral/UserName"), FFields.Nome);
    ini.setValue(QStringLiteral("Geral/Empresa"), FFields.Empresa);
    ini.setValue(QStringLiteral("Geral/email"), FFields.EMail);
    ini.setValue(QStringLiteral("Geral/CC"), FFields.CC);
    ini.setValue(QStringLiteral("Geral/CCO"), FFields.CCO);
    ini.setValue(QStringLiteral("SMTP/Host"), FFields.Host);
    ini.setValue(QStringLiteral("SMTP/Username"), FFields.Username);
    ini.setValue(QStringLiteral("SMTP/Porta"), FFields.Porta);
    // The password is stored as CryptText's mode-C output, which is the form IniRead's mode-D call
    // reads back. sync writes the file at once.
    ini.setValue(QStringLiteral("SMTP/Senha"), CryptText(QStringLiteral("C"), FFields.Senha, QString()));
    ini.sync();
}

// Returns false when Porta is not a whole number after trimming, for example ' 587 ' is accepted
// but '587a' is not. In that case FTransport and FInfo are left untouched, but FCompany is updated
// either way.
bool TSMTPConfig::ApplySettings() {
    FCompany = FFields.Empresa;
    bool ok = false;
    const int port = FFields.Porta.trimmed().toInt(&ok);
    if (!ok) {
        ExceptionHandler().AppException(
            EConvertError(QStringLiteral("'%1' não é um número de porta válido").arg(FFields.Porta)));
        return false;
    }
    TSmtpTransport t;
    t.host = FFields.Host;
    t.port = port;
    t.user = FFields.Username;
    t.password = FFields.Senha;
    t.extraCaFile = Mail().extraCaFile;
    // FInfo is cleared on every successful parse, so the errors shown after a test come only from
    // sends made after this call.
    FInfo.clear();
    // The first preset uses the configured default timeout and keeps Plain security without login.
    // Pop and any unknown type also stay Plain without login but get 10 s timeouts. GMail gets
    // implicit TLS, and Yahoo and Hotmail get STARTTLS, all three with AUTH LOGIN.
    if (FSMTPType == QLatin1StringView("TerviaNoReply")) {
        t.connectTimeoutMs = t.readTimeoutMs = Mail().defaultTimeoutMs;
    } else {
        t.connectTimeoutMs = t.readTimeoutMs = 10000;
        if (FSMTPType == QLatin1StringView("GMail")) {
            t.security = TSmtpTransport::ImplicitTls;
            t.login = true;
        } else if (FSMTPType == QLatin1StringView("Yahoo") || FSMTPType == QLatin1StringView("Hotmail")) {
            t.security = TSmtpTransport::StartTls;
            t.login = true;
        }
    }
    FTransport = t;
    return true;
}

// Saves only when the port parses. On a bad port FStatus keeps its previous text.
void TSMTPConfig::Aceitar() {
    if (!ApplySettings()) return;
    IniWrite();
    FStatus = QStringLiteral("Gravado com sucesso.");
}

// A test needs a parsable port and all four server fields filled in. Otherwise FTestOK becomes
// false and FStatus is left as it was. The test mail goes from the account's user name to the
// EMail field at priority 0 (high) and asks for a read receipt.
void TSMTPConfig::TestarEnvio() {
    if (!ApplySettings()) {
        FTestOK = false;
        return;
    }
    if (FFields.Host.isEmpty() || FFields.Username.isEmpty() || FFields.Porta.isEmpty() || FFields.Senha.isEmpty()) {
        FTestOK = false;
        return;
    }
    const bool sent = SendMail(QStringLiteral("Teste de envio SMTP Config Tervia System BR"),
                               {QStringLiteral("Teste de envio com configurações do usuário. Para SMTP Config Tervia "
                                               "System BR.")},
                               FFields.Username, FFields.EMail, QString(), QString(), 0, true, nullptr);
    if (sent) FStatus = QStringLiteral("Uma mensagem foi enviada para: ") + FFields.EMail;
    else FStatus = QStringLiteral("Erro! ") + FInfo.join(u' ');
    FTestOK = sent;
}

QString TSMTPConfig::logoPath() const {
    return (FProgramFolder.endsWith(u'/') ? FProgramFolder : FProgramFolder + u'/') +
           QStringLiteral("Tervia Logo Bilboard.jpg");
}

// FSending stops reentry, because the nested event loop below lets timers and signals run and one
// of them could send again. The transport is copied so that an ApplySettings run from the loop
// cannot change it mid-send. The lambda captures sent and error by reference, which is sound
// because the thread is joined before this frame returns.
bool TSMTPConfig::transfer(const TMailMessage& aMail, QString* aError) {
    if (FSending) {
        // A timer or event that fires while a mail is on its way must not start another.
        ExceptionHandler().set_iLogString(QStringLiteral("SendMail: um envio já está em andamento; pedido recusado (%1)")
                                              .arg(aMail.subject));
        if (aError) *aError = QStringLiteral("Um envio já está em andamento");
        return false;
    }
    FSending = true;
    bool sent = false;
    QString error;
    const TSmtpTransport transport = FTransport;
    QThread* worker = QThread::create([&] { sent = SmtpSend(transport, aMail, &error); });
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // Skips the nested loop when the thread has already finished. In either case wait joins the
    // thread before it is deleted.
    if (!worker->isFinished()) loop.exec();
    worker->wait();
    delete worker;
    FSending = false;
    if (aError) *aError = error;
    return sent;
}

bool TSMTPConfig::SendMail(const QString& aAssunto, const QStringList& aMessage, const QString& aFrom,
                           const QString& aTo, const QString& aCC, const QString& aCCO, int aPrioridade, bool aConfirm,
                           const QStringList* aAnexoUsr) {
    // Returns false at once, without adding to FInfo, when InternetReachable is false.
    if (!InternetReachable) return false;
    QStringList files = aAnexoUsr ? *aAnexoUsr : QStringList();
    // When the logo exists, it is attached after any user attachments.
    if (QFileInfo(logoPath()).isFile()) files << logoPath();
    TMailMessage mail;
    mail.from = aFrom;
    mail.to = aTo;
    mail.cc = aCC;
    mail.bcc = aCCO;
    mail.priority = aPrioridade;
    // The subject gets 'Feed From: ' and the company from the last ApplySettings appended.
    mail.subject = aAssunto + QStringLiteral("Feed From: ") + FCompany;
    mail.body = aMessage;
    mail.confirm = aConfirm;
    mail.attachments = files;
    QString error;
    if (transfer(mail, &error)) return true;
    FInfo << error;
    return false;
}

bool TSMTPConfig::FeedBack(const QString& aAssunto, const QStringList& aMessage, const QString& aFrom,
                           int aPrioridade, bool aConfirm) {
    // Refuses to send when the sender is the configured contact address. Otherwise the mail goes
    // to the account's user name, with the CC and CCO fields as copies and the body wrapped
    // between <pre> and </pre> lines.
    if (!InternetReachable || aFrom == Mail().contactAddress) return false;
    TMailMessage mail;
    mail.from = aFrom;
    mail.to = FFields.Username;  // the configured account receives the reports
    mail.cc = FFields.CC;
    mail.bcc = FFields.CCO;
    mail.priority = aPrioridade;
    mail.subject = aAssunto + QStringLiteral("Feed From: ") + FCompany;
    mail.body << QStringLiteral("<pre>") << aMessage << QStringLiteral("</pre>");
    mail.confirm = aConfirm;
    // A missing logo must not cost the report.
    if (QFileInfo(logoPath()).isFile()) mail.attachments << logoPath();
    QString error;
    if (transfer(mail, &error)) return true;
    FInfo << error;
    return false;
}
