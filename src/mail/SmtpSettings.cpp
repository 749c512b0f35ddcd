/*
 * Holds one SMTP account stored in SMTPConfig.ini, turns the window's fields into a TSmtpTransport
 * and sends mail through it, either blocking or on a worker thread. Inicializar opens the file
 * once and calls IniRead, which picks the preset from Geral/SMTPType and falls back to the relay's
 * account only on a first start or when the relay was chosen; ApplySettings then builds FTransport
 * through transportFor. The password is read lazily by loadPassword, and IniWrite stores it only
 * once it was read or typed. transfer sends in the caller's thread, while startTransfer runs
 * SmtpSend on a QThread and hands its outcome to onTransferDone through the queued finished
 * signal. FSending, set for the whole of either path, lets only one sending run at a time.
 */
#include "SmtpSettings.h"

#include "Exceptions.h"
#include "MailSettings.h"
#include "SecretSetting.h"
#include "SmtpPresets.h"

#include "Clock.h"
#include "TextFile.h"
#include "WindowsIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

using quillo::ExceptionHandler;
using quillo::Mail;
using quillo::SmtpSend;

// Built on the first call as a function-local static, so every list gets the same items, with the
// prompt text at kPromptPresetIndex.
const QStringList& TSMTPConfig::PresetItems() {
    static const QStringList items =
        quillo::SmtpPresetItems(QStringLiteral("Por favor escolha um item"));
    return items;
}

// Starts with the relay's host, user and password, so the fields describe an account before
// Inicializar; IniRead replaces them. Without an application object the program folder stays as
// setProgramFolder leaves it.
TSMTPConfig::TSMTPConfig(QObject* aParent) : QObject(aParent) {
    FFields.Host = Mail().relayHost;
    FFields.Username = Mail().relayUser;
    FFields.Senha = Mail().relayPassword;
    if (QCoreApplication::instance()) FProgramFolder = QCoreApplication::applicationDirPath();
}

TSMTPConfig::~TSMTPConfig() {
    // A transfer still on its way stops within about a second; its outcome has no one to go to.
    if (FWorker) {
        *FCancel = true;
        // wait blocks until SmtpSend, which was handed the shared cancel flag, returns. FWorker is
        // non-null only while its finished handler has not run, and that handler is bound to this
        // object, so the thread object is deleted here.
        FWorker->wait();
        delete FWorker.data();
    }
}

// A null row (the prompt, or any index outside the list) gives 0 for both limits; the custom index
// gives the custom row's quotas.
void TSMTPConfig::MailLimits(int aPresetIndex, int& aPerHour, int& aPerDay) {
    const quillo::SmtpPreset* preset = quillo::SmtpPresetAt(aPresetIndex);
    aPerHour = preset ? preset->perHour : 0;
    aPerDay = preset ? preset->perDay : 0;
}

// Only the first call counts, so the folder is fixed from then on. Both "C:/data" and "C:/data/"
// give "C:/data/SMTPConfig.ini".
void TSMTPConfig::Inicializar(const QString& aPath) {
    if (FInitiated) return;
    FInitiated = true;
    FPath = aPath;
    FIniFileName = (aPath.endsWith(u'/') ? aPath : aPath + u'/') + QStringLiteral("SMTPConfig.ini");
    // A FIFO or a device in its place would hang the reading: it is no account (accountProblem
    // says so) and nothing is read from or written to it.
    // It holds a password (or once did): its owner's alone, whatever state its password is in.
    if (QFileInfo(FIniFileName).isFile()) quillo::RestrictToOwner(FIniFileName);
    // When NotARegularFile reports something, QSettings gets no file name instead of FIniFileName,
    // so that path is never opened.
    FIni = quillo::NotARegularFile(FIniFileName).isEmpty()
               ? std::make_unique<QSettings>(FIniFileName, quillo::WindowsIniFormat())
               : std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    // Runs after FInitiated is set, since IniRead returns at once without it.
    IniRead();
}

// The port is always 587 here, whatever the relay row or the file says.
void TSMTPConfig::RelayFields(Fields& aFields) {
    aFields.Host = Mail().relayHost;
    aFields.Username = Mail().relayUser;
    aFields.Porta = QStringLiteral("587");
    aFields.Senha = Mail().relayPassword;
}

void TSMTPConfig::RetornarPadrao() {
    RelayFields(FFields);
}

// The four server fields are cleared first, so the prompt or an out-of-range index leaves them
// empty and returns an empty look. For example, index 5 gives SMTPTypeIndex 5, empty Host,
// Username, Porta and Senha, and an empty type. A relay row takes the whole relay account, and any
// other row takes its host through the member pointer into MailSettings (left empty when the user
// types it) plus the row's port.
TSMTPConfig::PresetLook TSMTPConfig::ApplyPreset(int aIndex, Fields& aFields) {
    aFields.SMTPTypeIndex = aIndex;
    aFields.Host.clear();
    aFields.Username.clear();
    aFields.Porta.clear();
    aFields.Senha.clear();
    const quillo::SmtpPreset* preset = quillo::SmtpPresetAt(aIndex);
    if (!preset) return {};
    if (preset->relay) {
        RelayFields(aFields);
    } else {
        if (preset->host) aFields.Host = Mail().*(preset->host);
        aFields.Porta = QString::fromLatin1(preset->port);
    }
    PresetLook look;
    look.type = QString::fromLatin1(preset->type);
    look.conditionsVisible = preset->conditions != nullptr;
    if (preset->conditions) look.conditions = QString::fromUtf8(preset->conditions);
    return look;
}

// FFields is changed even for the prompt index: its server fields are emptied there while the type
// and the caption keep their last values.
void TSMTPConfig::selectPreset(int aIndex) {
    const PresetLook look = ApplyPreset(aIndex, FFields);
    if (look.type.isEmpty()) return;  // "Por favor escolha um item": type and caption stay
    FPasswordRead = true;  // the preset's password (none, or the relay's) replaces the stored one
    FSMTPType = look.type;
    FConditionsVisible = look.conditionsVisible;
    // A preset without conditions only hides the caption; its last text stays.
    if (look.conditionsVisible) FConditions = look.conditions;
}

// Reads the file straight from aFolder, needing neither Inicializar nor this object. Missing keys
// give the relay host and "587", so a folder without the file still yields e.g. "relayhost:587".
QString TSMTPConfig::StoredServerAddress(const QString& aFolder) {
    const QSettings ini(
        (aFolder.endsWith(u'/') ? aFolder : aFolder + u'/') + QStringLiteral("SMTPConfig.ini"),
        quillo::WindowsIniFormat());
    return ini.value(QStringLiteral("SMTP/Host"), Mail().relayHost).toString().trimmed() + u':' +
           ini.value(QStringLiteral("SMTP/Porta"), QStringLiteral("587")).toString().trimmed();
}

void TSMTPConfig::IniRead() {
    if (!FInitiated) return;
    QSettings& ini = *FIni;
    const bool exists = QFileInfo::exists(FIniFileName);
    // The file must be a regular file, read without a status error, and hold the key;
    // accountProblem rests on this flag.
    FStoredChoice = QFileInfo(FIniFileName).isFile() && ini.status() == QSettings::NoError &&
                    ini.contains(QStringLiteral("Geral/SMTPType"));
    // A missing key reads as 0, the first preset. The server fields and password that selectPreset
    // puts in FFields are overwritten by the reads below, and FPasswordRead is reset afterwards.
    selectPreset(ini.value(QStringLiteral("Geral/SMTPType"), 0).toInt());
    // The relay's account is the default only where the user chose the relay, or on the very
    // first start (no file yet); a damaged file does not fall back to it.
    const quillo::SmtpPreset* chosen = quillo::SmtpPresetOfType(FSMTPType);
    // No file gives the relay defaults. A file without the key gives none, because FStoredChoice
    // is false. An index with no row leaves FSMTPType as it was (empty at first start), so chosen
    // is null.
    const bool relayDefaults = !exists || (FStoredChoice && chosen && chosen->relay);
    FFields.Nome =
        ini.value(QStringLiteral("Geral/UserName"), QStringLiteral("Usuário")).toString();
    FFields.Empresa =
        ini.value(QStringLiteral("Geral/Empresa"), QStringLiteral("Empresa")).toString();
    FFields.EMail = ini.value(QStringLiteral("Geral/email"), Mail().contactAddress).toString();
    // Copies go only where the user asks: none by default.
    FFields.CC = ini.value(QStringLiteral("Geral/CC")).toString();
    FFields.CCO = ini.value(QStringLiteral("Geral/CCO")).toString();
    FFields.Host =
        ini.value(QStringLiteral("SMTP/Host"), relayDefaults ? Mail().relayHost : QString())
            .toString();
    FFields.Username =
        ini.value(QStringLiteral("SMTP/Username"), relayDefaults ? Mail().relayUser : QString())
            .toString();
    FFields.Porta = ini.value(QStringLiteral("SMTP/Porta"), QStringLiteral("587")).toString();
    // SmtpSecurityOf maps an unknown word to STARTTLS, the same as the default.
    FFields.Seguranca = quillo::SmtpSecurityOf(
        ini.value(QStringLiteral("SMTP/Seguranca"), QStringLiteral("STARTTLS")).toString());
    FFields.SemSenha = ini.value(QStringLiteral("SMTP/SemSenha"), false).toBool();
    FRelayDefaults = relayDefaults;
    // Undoes what selectPreset set, so the stored password is read only on demand by loadPassword,
    // and IniWrite does not overwrite it with the preset's value.
    FPasswordRead = false;
    FPasswordProblem.clear();
    FFields.Senha.clear();
    // FTransport is built with an empty password; loadPassword fills it later. If the port is not
    // a number, FTransport keeps its previous value and the error is logged.
    ApplySettings();
}

// The checks run in order and the first failure is returned. The port, host and login checks use
// FTransport, which is what the last ApplySettings made, not the raw fields.
QString TSMTPConfig::accountProblem() const {
    const QString file = QDir::toNativeSeparators(FIniFileName);
    if (!FInitiated) return QStringLiteral("Conta de e-mail não configurada");
    const QFileInfo info(FIniFileName);
    if (!info.exists())
        return QStringLiteral(
                   "%1 não existe: configure a conta de e-mail no Quillo (Painel de "
                   "Controle, SMTP)")
            .arg(file);
    if (!info.isFile()) return QStringLiteral("%1 não é um arquivo comum").arg(file);
    if (!FStoredChoice)
        return QStringLiteral(
                   "%1: falta a chave Geral/SMTPType (a conta escolhida); o arquivo "
                   "está vazio ou danificado. Escolha a conta em Painel de Controle, SMTP")
            .arg(file);
    // SmtpPresetAt is null for the prompt index 5 and for any index outside the list, so a file
    // that stores the prompt is no account.
    if (!quillo::SmtpPresetAt(FFields.SMTPTypeIndex))
        return QStringLiteral(
                   "%1: Geral/SMTPType=%2 não é uma conta. Escolha a conta em Painel de "
                   "Controle, SMTP")
            .arg(file)
            .arg(FFields.SMTPTypeIndex);
    if (FTransport.host.trimmed().isEmpty())
        return QStringLiteral("%1: SMTP/Host está vazio").arg(file);
    // For example, "0" and "70000" both fail here; the message shows the port as typed in
    // FFields.Porta.
    if (FTransport.port <= 0 || FTransport.port > 65535)
        return QStringLiteral("%1: SMTP/Porta inválida (%2)").arg(file, FFields.Porta);
    if (FTransport.login && FTransport.user.trimmed().isEmpty())
        return QStringLiteral("%1: SMTP/Username está vazio").arg(file);
    return QString();
}

// Writes the same keys IniRead reads, with security stored as its word.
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
    ini.setValue(QStringLiteral("SMTP/Seguranca"), quillo::SmtpSecurityWord(FFields.Seguranca));
    ini.setValue(QStringLiteral("SMTP/SemSenha"), FFields.SemSenha);
    // A password never read (a locked keyring, or no need yet) stays as it is stored.
    if (FPasswordRead) writePassword();
    ini.sync();
    // After a successful sync the SMTPType just written counts as the user's choice, so
    // accountProblem accepts it.
    FStoredChoice = ini.status() == QSettings::NoError;
}

void TSMTPConfig::readPassword() {
    QString stored;
    const quillo::SecretStatus status =
        quillo::ReadSecret(*FIni, QStringLiteral("SMTP/Senha"), stored);
    // Set only when the keyring neither runs nor is locked.
    FKeyringMissing = !status.keyringRuns && !status.keyringLocked;
    if (status.keyringLocked && stored.isEmpty()) {
        FPasswordProblem = QStringLiteral(
            "A senha da conta de e-mail está no chaveiro do sistema, que está trancado: "
            "destranque-o (Senhas e chaves) e tente de novo");
        // FPasswordRead stays false here, so the next loadPassword tries again.
        return;
    }
    FFields.Senha = stored;
    // Nothing stored anywhere and nothing damaged: only a relay-default account gets the relay
    // password; any other gets an empty one.
    if (status.place == quillo::SecretPlace::None && !status.damaged && stored.isEmpty())
        FFields.Senha = FRelayDefaults ? Mail().relayPassword : QString();  // the initial value
    FPasswordRead = true;
    FPasswordProblem.clear();
}

bool TSMTPConfig::loadPassword() {
    // Not initialised means there is nothing to read, so it returns true. An earlier read returns
    // true without touching FTransport.
    if (!FInitiated || FPasswordRead) return true;
    readPassword();
    if (!FPasswordRead) return false;
    // Put straight into FTransport so a sending uses it without another ApplySettings.
    FTransport.password = FFields.Senha;
    return true;
}

void TSMTPConfig::writePassword() {
    FKeyringMissing =
        !quillo::WriteSecret(*FIni, QStringLiteral("SMTP/Senha"), FFields.Senha).keyringRuns;
}

// " 587 " parses to 587. "abc" logs an EConvertError and returns false, leaving aTransport
// untouched.
bool TSMTPConfig::transportFor(const Fields& aFields, const QString& aType,
                               TSmtpTransport& aTransport) const {
    bool ok = false;
    const int port = aFields.Porta.trimmed().toInt(&ok);
    if (!ok) {
        ExceptionHandler().AppException(EConvertError(
            QStringLiteral("'%1' não é um número de porta válido").arg(aFields.Porta)));
        return false;
    }
    TSmtpTransport t;
    t.host = aFields.Host;
    t.port = port;
    t.user = aFields.Username;
    t.password = aFields.Senha;
    t.extraCaFile = Mail().extraCaFile;
    // A type no preset has (a hand-made server) connects plainly, without AUTH.
    const quillo::SmtpPreset* preset = quillo::SmtpPresetOfType(aType);
    // Connect and read time-outs: the relay uses Mail's default, and every other account,
    // including an unknown type, uses 10000 ms.
    t.connectTimeoutMs = t.readTimeoutMs =
        preset && preset->relay ? Mail().defaultTimeoutMs : 10000;
    if (preset) {
        t.security = preset->security;
        t.login = preset->login;
    }
    // Compares row pointers, so only the custom row matches. Its own security and login come from
    // the fields, with login off when SemSenha is set.
    if (preset == quillo::SmtpPresetAt(quillo::kCustomPresetIndex)) {
        t.security = aFields.Seguranca;
        t.login = !aFields.SemSenha;
    }
    aTransport = t;
    return true;
}

bool TSMTPConfig::ApplySettings() {
    // FCompany is updated even when the port fails; FInfo and FTransport change only on success.
    FCompany = FFields.Empresa;
    TSmtpTransport t;
    if (!transportFor(FFields, FSMTPType, t)) return false;
    FInfo.clear();
    FTransport = t;
    return true;
}

void TSMTPConfig::Aceitar() {
    // A password put in the fields is the user's, also where the stored one was never read.
    if (!FFields.Senha.isEmpty()) FPasswordRead = true;
    // A bad port stops here: nothing is written and no signal is emitted.
    if (!ApplySettings()) return;
    IniWrite();
    FStatus = QStringLiteral("Gravado com sucesso.");
    Q_EMIT settingsAccepted();
}

void TSMTPConfig::Aceitar(const Fields& aFields) {
    FFields = aFields;
    Fields scratch;
    // ApplyPreset runs on a scratch copy only to learn the type and caption, so the window's
    // server values in FFields stay. An index with no row keeps the previous type.
    const PresetLook look = ApplyPreset(aFields.SMTPTypeIndex, scratch);
    if (!look.type.isEmpty()) {
        FSMTPType = look.type;
        FConditionsVisible = look.conditionsVisible;
        if (look.conditionsVisible) FConditions = look.conditions;
    }
    Aceitar();
}

void TSMTPConfig::TestarEnvio() {
    // The password is loaded first, since ApplySettings copies FFields.Senha into the transport.
    if (!loadPassword()) {
        FTestOK = false;
        FStatus = QStringLiteral("Erro! ") + FPasswordProblem;
        Q_EMIT testFinished(false);
        return;
    }
    if (!ApplySettings()) {
        FTestOK = false;
        Q_EMIT testFinished(false);
        return;
    }
    TestarEnvio(FFields);
}

void TSMTPConfig::TestarEnvio(const Fields& aFields) {
    Fields scratch;
    // An index with no row falls back to the type in force.
    const QString presetType = ApplyPreset(aFields.SMTPTypeIndex, scratch).type;
    TSmtpTransport transport;
    // Only a custom account with SemSenha skips the user-name and password check; its From then
    // becomes EMail.
    const bool needsLogin = !(IsCustom(aFields) && aFields.SemSenha);
    if (!transportFor(aFields, presetType.isEmpty() ? FSMTPType : presetType, transport) ||
        aFields.Host.isEmpty() || aFields.Porta.isEmpty() ||
        (needsLogin && (aFields.Username.isEmpty() || aFields.Senha.isEmpty()))) {
        FTestOK = false;
        Q_EMIT testFinished(false);
        return;
    }
    TMailMessage mail = sendMailMessage(
        QStringLiteral("Teste de envio SMTP Config Tervia System BR"),
        {QStringLiteral(
            "Teste de envio com configurações do usuário. Para SMTP Config Tervia System BR.")},
        aFields.Username.isEmpty() ? aFields.EMail : aFields.Username, aFields.EMail, QString(),
        QString(), 0, true, nullptr);
    // Replaces the subject built from FCompany, the accepted company, with one built from the
    // fields' Empresa.
    mail.subject =
        QStringLiteral("Teste de envio SMTP Config Tervia System BRFeed From: ") + aFields.Empresa;
    FInfo.clear();
    // Fails only when a sending is already on its way; FInfo then holds the refusal.
    if (!startTransfer(transport, mail)) {
        FTestOK = false;
        FStatus = QStringLiteral("Erro! ") + FInfo.join(u' ');
        Q_EMIT testFinished(false);
        return;
    }
    // Set after the start: onTransferDone runs later from the event loop and takes the outcome as
    // the test's.
    FTesting = true;
    FTestTo = aFields.EMail;
    FStatus = QStringLiteral("Enviando mensagem de teste...");
}

bool TSMTPConfig::IsCustom(const Fields& aFields) {
    return aFields.SMTPTypeIndex == quillo::kCustomPresetIndex;
}

QString TSMTPConfig::senderAddress() const {
    const quillo::SmtpPreset* preset = quillo::SmtpPresetOfType(FSMTPType);
    if (preset && preset->relay) return Mail().relayUser;
    // The trimmed e-mail address, or when that is blank the user name as stored.
    return FFields.EMail.trimmed().isEmpty() ? FFields.Username : FFields.EMail.trimmed();
}

QString TSMTPConfig::logoPath() const {
    return (FProgramFolder.endsWith(u'/') ? FProgramFolder : FProgramFolder + u'/') +
           QStringLiteral("Tervia Logo Bilboard.jpg");
}

bool TSMTPConfig::refuseWhileSending(const TMailMessage& aMail, QString* aError) {
    if (!FSending) return false;
    // One mail at a time: a timer or a second click must not start another.
    ExceptionHandler().set_iLogString(
        QStringLiteral("SendMail: um envio já está em andamento; pedido recusado (%1)")
            .arg(aMail.subject));
    // The refusal is logged with the mail's subject, and aError gets the reason when given.
    if (aError) *aError = QStringLiteral("Um envio já está em andamento");
    return true;
}

QString TSMTPConfig::passwordGap() {
    // An account without login never reads the password.
    if (!FTransport.login || loadPassword()) return QString();
    ExceptionHandler().set_iLogString(QStringLiteral("Envio não feito: ") + FPasswordProblem);
    return FPasswordProblem;
}

bool TSMTPConfig::transfer(const TMailMessage& aMail, QString* aError) {
    if (refuseWhileSending(aMail, aError)) return false;
    // Without its password the server would only refuse the login.
    if (const QString gap = passwordGap(); !gap.isEmpty()) {
        if (aError) *aError = gap;
        return false;
    }
    // Held across the blocking call so refuseWhileSending turns away other requests meanwhile.
    FSending = true;
    const bool sent = SmtpSend(FTransport, aMail, aError);
    FSending = false;
    return sent;
}

bool TSMTPConfig::startTransfer(const TSmtpTransport& aTransport, const TMailMessage& aMail,
                                const QString& aRefusal) {
    QString refused;
    if (refuseWhileSending(aMail, &refused)) {
        FInfo << refused;
        return false;
    }
    // Cleared only in onTransferDone, for both branches below.
    FSending = true;
    if (!aRefusal.isEmpty()) {  // nothing to send with; the answer still comes as for a sending
        // Returns true and still answers through a queued onTransferDone(false, reason), so the
        // caller sees the same flow as for a failed send.
        QMetaObject::invokeMethod(
            this, [this, aRefusal] { onTransferDone(false, aRefusal); }, Qt::QueuedConnection);
        return true;
    }
    // A new flag for each transfer; the destructor sets it.
    FCancel = std::make_shared<std::atomic<bool>>(false);
    // The worker writes the outcome before it finishes, and the finished handler reads it
    // afterwards on this object's thread.
    auto outcome = std::make_shared<std::pair<bool, QString>>(false, QString());
    // Captures copies of the transport and the message, so the worker reads nothing of this
    // object.
    FWorker = QThread::create([aTransport, aMail, outcome, cancel = FCancel] {
        outcome->first = SmtpSend(aTransport, aMail, &outcome->second, cancel.get());
    });
    QThread* worker = FWorker;
    // Queued to this object's thread; gone with this object, so a late answer reaches no one.
    connect(worker, &QThread::finished, this, [this, worker, outcome] {
        if (FWorker == worker) FWorker = nullptr;
        // deleteLater keeps the thread object alive until control returns to the event loop.
        worker->deleteLater();
        onTransferDone(outcome->first, outcome->second);
    });
    worker->start();
    return true;
}

void TSMTPConfig::onTransferDone(bool aOk, const QString& aError) {
    FSending = false;
    // Errors accumulate in FInfo until ApplySettings or a test clears it.
    if (!aOk) FInfo << aError;
    const bool test = FTesting;
    if (test) {
        FTesting = false;
        FTestOK = aOk;
        FStatus = aOk ? QStringLiteral("Uma mensagem foi enviada para: ") + FTestTo
                      : QStringLiteral("Erro! ") + aError;
    }
    // mailSent is emitted for every transfer, tests included, before testFinished.
    Q_EMIT mailSent(aOk, aError);
    if (test) Q_EMIT testFinished(aOk);
}

TMailMessage TSMTPConfig::sendMailMessage(const QString& aAssunto, const QStringList& aMessage,
                                          const QString& aFrom, const QString& aTo,
                                          const QString& aCC, const QString& aCCO, int aPrioridade,
                                          bool aConfirm, const QStringList* aAnexoUsr) const {
    // The caller's attachments come first, then the logo only when it exists as a file.
    QStringList files = aAnexoUsr ? *aAnexoUsr : QStringList();
    if (QFileInfo(logoPath()).isFile()) files << logoPath();
    TMailMessage mail;
    mail.from = aFrom;
    mail.to = aTo;
    mail.cc = aCC;
    mail.bcc = aCCO;
    mail.priority = aPrioridade;
    // No separator is added: "Report" with company "Casa" gives "ReportFeed From: Casa".
    mail.subject = aAssunto + QStringLiteral("Feed From: ") + FCompany;
    mail.body = aMessage;
    mail.confirm = aConfirm;
    mail.attachments = files;
    mail.date = quillo::Now();
    return mail;
}

TMailMessage TSMTPConfig::feedBackMessage(const QString& aAssunto, const QStringList& aMessage,
                                          const QString& aFrom, int aPrioridade,
                                          bool aConfirm) const {
    TMailMessage mail;
    mail.from = aFrom;
    mail.to = FFields.Username;  // the configured account receives the reports
    mail.cc = FFields.CC;
    mail.bcc = FFields.CCO;
    mail.priority = aPrioridade;
    mail.subject = aAssunto + QStringLiteral("Feed From: ") + FCompany;
    // The body is wrapped line by line: ["a","b"] becomes ["<pre>","a","b","</pre>"].
    mail.body << QStringLiteral("<pre>") << aMessage << QStringLiteral("</pre>");
    mail.confirm = aConfirm;
    // A missing logo must not cost the report.
    if (QFileInfo(logoPath()).isFile()) mail.attachments << logoPath();
    mail.date = quillo::Now();
    return mail;
}

// The connectivity state does not decide here: the configured server is always tried, and
// its own answer is what the caller gets.
bool TSMTPConfig::SendMail(const QString& aAssunto, const QStringList& aMessage,
                           const QString& aFrom, const QString& aTo, const QString& aCC,
                           const QString& aCCO, int aPrioridade, bool aConfirm,
                           const QStringList* aAnexoUsr) {
    QString error;
    if (transfer(sendMailMessage(aAssunto, aMessage, aFrom, aTo, aCC, aCCO, aPrioridade, aConfirm,
                                 aAnexoUsr),
                 &error))
        return true;
    // Appended, not replaced, so earlier reasons stay in mmoInfo.
    FInfo << error;
    return false;
}

// Refuses the default identity, Geral/email's fallback, without touching FInfo.
bool TSMTPConfig::FeedBack(const QString& aAssunto, const QStringList& aMessage,
                           const QString& aFrom, int aPrioridade, bool aConfirm) {
    if (aFrom == Mail().contactAddress) return false;  // the identity was never configured
    QString error;
    if (transfer(feedBackMessage(aAssunto, aMessage, aFrom, aPrioridade, aConfirm), &error))
        return true;
    FInfo << error;
    return false;
}

bool TSMTPConfig::StartSendMail(const QString& aAssunto, const QStringList& aMessage,
                                const QString& aFrom, const QString& aTo, const QString& aCC,
                                const QString& aCCO, int aPrioridade, bool aConfirm,
                                const QStringList* aAnexoUsr) {
    // The password gap is computed before the busy check. A non-empty gap sends nothing, and
    // mailSent(false, gap) arrives queued.
    const QString gap = passwordGap();
    return startTransfer(FTransport,
                         sendMailMessage(aAssunto, aMessage, aFrom, aTo, aCC, aCCO, aPrioridade,
                                         aConfirm, aAnexoUsr),
                         gap);
}

bool TSMTPConfig::StartFeedBack(const QString& aAssunto, const QStringList& aMessage,
                                const QString& aFrom, int aPrioridade, bool aConfirm) {
    // Like FeedBack, returns false at once without a signal.
    if (aFrom == Mail().contactAddress) return false;
    const QString gap = passwordGap();
    return startTransfer(FTransport,
                         feedBackMessage(aAssunto, aMessage, aFrom, aPrioridade, aConfirm), gap);
}
