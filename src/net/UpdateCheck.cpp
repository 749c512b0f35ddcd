/*
 * Fetches a version file with libcurl, stores it in the settings folder and compares its first
 * line with the running version. The server, path, account and download page come from and go to
 * an INI section, the password through ReadSecret and WriteSecret. CheckForUpdate blocks;
 * TUpdateCheck runs it on a QThread of its own, shares a cancel flag with it, and brings the
 * result back through a queued call on its own thread, where the thread is joined and deleted
 * before finished is emitted.
 */
#include "UpdateCheck.h"

#include "SecretSetting.h"
#include "SmtpClient.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QThread>
#include <QUrl>
#include <QVersionNumber>

#include <curl/curl.h>

namespace quillo {

namespace {

const QString kSection = QStringLiteral("Atualizacao/");
const QString kFileName = QStringLiteral("version.upd");

// A version file is a few lines: anything larger is not one, and the transfer stops.
constexpr qsizetype kMaxFile = 64 * 1024;

// Lets a unique_ptr clean up the curl handle on every return path.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Gathers the reply; returning 0 once the total would pass 64 KiB makes curl stop with a write
// error, so the check fails instead of storing the file.
size_t collect(char* aData, size_t aSize, size_t aCount, void* aReply) {
    auto* reply = static_cast<QByteArray*>(aReply);
    const size_t n = aSize * aCount;
    if (reply->size() + qsizetype(n) > kMaxFile) return 0;  // curl ends with a write error
    reply->append(aData, qsizetype(n));
    return n;
}

// Any nonzero return aborts the transfer; curl calls this as the transfer progresses, which is how
// a cancel takes effect mid-transfer.
int cancelCheck(void* aCancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(aCancel);
    return cancel && cancel->load() ? 1 : 0;
}

// Equal strings are up to date. Otherwise the server's text must parse completely as a version:
// "2.5b" stops before "b", so it counts as newer (Available). Example: server "2.3", running "2.4"
// gives up to date.
bool IsUpToDate(const QString& aServer, const QString& aRunning) {
    if (aServer == aRunning) return true;
    qsizetype end = 0;
    const QVersionNumber server = QVersionNumber::fromString(aServer, &end);
    if (server.isNull() || end != aServer.size()) return false;
    const QVersionNumber running = QVersionNumber::fromString(aRunning);
    return !running.isNull() && server <= running;
}

}  // namespace

QString TUpdateSettings::url() const {
    QString base = servidor.trimmed();
    if (base.isEmpty()) return {};
    if (!base.contains(QLatin1String("://"))) base.prepend(QLatin1String("ftp://"));
    QUrl u(base, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    // An empty result is what CheckForUpdate reports as an invalid server address.
    if (!u.isValid() || u.host().isEmpty() ||
        (scheme != QLatin1String("ftp") && scheme != QLatin1String("ftps") &&
         scheme != QLatin1String("https")))
        return {};
    u.setUserInfo(QString());  // the account goes to curl on its own, never in an address
    QString path = caminho.trimmed();
    if (!path.startsWith(u'/')) path.prepend(u'/');
    u.setPath(path);
    return u.toString(QUrl::FullyEncoded);
}

// Keys absent from the file keep the struct's defaults; timeoutMs is not read, so it keeps its
// default.
TUpdateSettings ReadUpdateSettings(const QString& aIniPath) {
    TUpdateSettings s;
    QSettings ini(aIniPath, QSettings::IniFormat);
    s.servidor = ini.value(kSection + QStringLiteral("Servidor"), s.servidor).toString();
    s.caminho = ini.value(kSection + QStringLiteral("Caminho"), s.caminho).toString();
    s.usuario = ini.value(kSection + QStringLiteral("Usuario"), s.usuario).toString();
    s.paginaDownload =
        ini.value(kSection + QStringLiteral("PaginaDownload"), s.paginaDownload).toString();
    ReadSecret(ini, kSection + QStringLiteral("Senha"), s.senha);
    return s;
}

// True only when the sync reports no error; the user name is stored as typed while the other text
// fields are trimmed.
bool WriteUpdateSettings(const QString& aIniPath, const TUpdateSettings& aSettings) {
    RestrictToOwner(aIniPath);
    QSettings ini(aIniPath, QSettings::IniFormat);
    ini.setValue(kSection + QStringLiteral("Servidor"), aSettings.servidor.trimmed());
    ini.setValue(kSection + QStringLiteral("Caminho"), aSettings.caminho.trimmed());
    ini.setValue(kSection + QStringLiteral("Usuario"), aSettings.usuario);
    ini.setValue(kSection + QStringLiteral("PaginaDownload"), aSettings.paginaDownload.trimmed());
    WriteSecret(ini, kSection + QStringLiteral("Senha"), aSettings.senha);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

TUpdateResult CheckForUpdate(const TUpdateSettings& aSettings, const QString& aFolder,
                             const QString& aRunningVersion, const std::atomic<bool>* aCancel) {
    TUpdateResult result;
    // An unconfigured server returns NotConfigured without touching the network; past this point
    // the default outcome is Failed.
    if (!aSettings.configured()) return result;
    result.status = TUpdateResult::Failed;
    const QByteArray url = aSettings.url().toUtf8();
    if (url.isEmpty()) {
        result.error = QStringLiteral("endereço do servidor de atualização inválido");
        return result;
    }
    InitCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("não foi possível iniciar o libcurl");
        return result;
    }
    CURL* c = curl.get();
    char errbuf[CURL_ERROR_SIZE] = {};
    QByteArray reply;
    const QByteArray user = aSettings.usuario.toUtf8(), password = aSettings.senha.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps curl from using signals, which a worker thread needs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    // With the default 15000 ms: 15 s to connect and 30 s for the whole transfer.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(aSettings.timeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(aSettings.timeoutMs) * 2);
    // HTTP answers of 400 and above become CURLE_HTTP_RETURNED_ERROR, which lets a 404 be read
    // below as "no file".
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Only the three schemes url() accepts, and no redirects, so the transfer stays on the
    // configured server.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Active mode: the server connects back to the address of the control connection.
    curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    if (!aSettings.usuario.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    if (aCancel) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, cancelCheck);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(aCancel));
        // The progress callback only runs when progress is switched on.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode code = curl_easy_perform(c);
    long httpCode = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &httpCode);
    const QString target = QDir(aFolder).filePath(kFileName);
    // A missing file over FTP, an HTTP 404 or a blank reply all mean the server has no version
    // file, and the local copy is removed.
    const bool noFile = code == CURLE_REMOTE_FILE_NOT_FOUND ||
                        (code == CURLE_HTTP_RETURNED_ERROR && httpCode == 404) ||
                        (code == CURLE_OK && reply.trimmed().isEmpty());
    if (noFile) {
        QFile::remove(target);
        result.status = TUpdateResult::NoFile;
        return result;
    }
    if (code != CURLE_OK) {
        const QString detail = QString::fromUtf8(errbuf).trimmed();
        // Example: curl's own message, or its generic text when the buffer is empty, followed by
        // the code in parentheses, such as "(28)".
        result.error =
            QStringLiteral("%1 (%2)")
                .arg(detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail)
                .arg(int(code));
        return result;
    }
    // QSaveFile writes aside and replaces the target only on commit, so a failed write leaves the
    // previous copy whole.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(reply) != reply.size() || !file.commit()) {
        result.error = QStringLiteral("não foi possível gravar %1").arg(target);
        return result;
    }
    // A file that cannot be read back or has no lines counts as no file.
    if (!ReadTextLines(target, result.lines) || result.lines.isEmpty()) {
        result.status = TUpdateResult::NoFile;
        return result;
    }
    result.version = result.lines.first().trimmed();
    result.status = IsUpToDate(result.version, aRunningVersion) ? TUpdateResult::UpToDate
                                                                : TUpdateResult::Available;
    return result;
}

QString UpdateLabelText(const TUpdateResult& aResult) {
    switch (aResult.status) {
        case TUpdateResult::Available:
            return QStringLiteral("Versão disponível para UPDATE: ") + aResult.version;
        case TUpdateResult::UpToDate:
            return QStringLiteral("Você está atualizado.");
        case TUpdateResult::NoFile:
            return QStringLiteral("Nenhuma informação de atualização no servidor.");
        case TUpdateResult::Failed:
            return QStringLiteral("Não foi possível verificar a atualização: ") + aResult.error;
        case TUpdateResult::NotConfigured:
            break;
    }
    // NotConfigured, and any status outside the enum, fall through to this text.
    return QStringLiteral("Servidor de atualização não configurado.");
}

TUpdateCheck::TUpdateCheck(QObject* aParent) : QObject(aParent) {}

// Setting the flag aborts curl at its next progress call and makes the worker skip its queued
// report; the thread is then joined and deleted.
TUpdateCheck::~TUpdateCheck() {
    if (!FThread) return;
    FCancel->store(true);
    FThread->wait();
    delete FThread;
}

bool TUpdateCheck::start(const TUpdateSettings& aSettings, const QString& aFolder,
                         const QString& aRunningVersion) {
    if (FThread) return false;
    // A fresh flag for each check, held by the worker through its own shared_ptr.
    FCancel = std::make_shared<std::atomic<bool>>(false);
    // The QPointer lets the queued call see that the object was destroyed before it ran.
    QPointer<TUpdateCheck> self(this);
    FThread = QThread::create([self, aSettings, aFolder, aRunningVersion, cancel = FCancel] {
        const TUpdateResult result =
            CheckForUpdate(aSettings, aFolder, aRunningVersion, cancel.get());
        if (cancel->load()) return;  // the check is going away
        QMetaObject::invokeMethod(
            self.data(),
            [self, result] {
                if (!self) return;
                self->FThread->wait();
                delete self->FThread;
                self->FThread = nullptr;
                Q_EMIT self->finished(result);
            },
            Qt::QueuedConnection);
    });
    FThread->setObjectName(QStringLiteral("UpdateCheck"));
    FThread->start();
    return true;
}

}  // namespace quillo
