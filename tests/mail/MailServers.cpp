/*
 * Starts local servers for the tests as child processes, each with its own temporary folder, and
 * stops them in the destructors with terminate, a grace period and then kill. Ports are learned
 * either from a "READY" line the Python scripts print or by letting a QTcpServer pick a free port
 * and handing it to the server, followed by polling until it accepts connections. A self-signed
 * certificate is made once per process and shared by the SMTP, IMAP and postal-code servers, which
 * find the key beside it. The SMTP accessors read the files the server writes into its spool.
 */
#include "MailServers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// Function-local statics: the openssl run happens on the first call only and the folder lives
// until the process ends. An empty string is returned when openssl fails or does not finish within
// 60 s.
QString TestSmtpServer::certificate() {
    static QTemporaryDir dir;
    static const QString cert = [] {
        const QString c = dir.filePath("cert.pem"), k = dir.filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", k,
                                  "-out", c, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1"});
        openssl.waitForFinished(60000);
        return openssl.exitCode() == 0 ? c : QString();
    }();
    return cert;
}

namespace {
// Starts a test server script and waits for its "READY <port>" line; 0 and the reason when
// it never comes.
int StartPythonServer(QProcess& aProcess, const QStringList& aArgs, QString* aError) {
    aProcess.start("/usr/bin/python3", aArgs);
    if (!aProcess.waitForStarted(10000)) {
        *aError = aProcess.errorString();
        return 0;
    }
    // Each wait allows 15 s for output; lines other than "READY " are skipped, and "READY 2525"
    // yields 2525, the 6 being the length of the prefix. If the process goes quiet or exits, its
    // standard error becomes the reason.
    while (aProcess.waitForReadyRead(15000)) {
        const QByteArray line = aProcess.readLine().trimmed();
        if (line.startsWith("READY ")) return line.mid(6).toInt();
    }
    *aError = QString::fromUtf8(aProcess.readAllStandardError());
    return 0;
}
}  // namespace

TestSmtpServer::TestSmtpServer(const QString& aMode, double aDelaySeconds) {
    const QString cert = certificate();
    QStringList args = {QStringLiteral(QUILLO_SOURCE_DIR "/tests/servers/smtp_server.py"), aMode,
                        FSpool.path()};
    if (aMode != QLatin1StringView("plain")) {
        QString key = cert;
        // The key path is derived by file name, which holds because certificate() writes both
        // files into one folder.
        key.replace("cert.pem", "key.pem");
        args << "--cert" << cert << "--key" << key;
    }
    args << "--user" << user() << "--password" << password();
    // A delay is passed only when positive, so the default 0 leaves the script's own behaviour.
    if (aDelaySeconds > 0) args << "--delay" << QString::number(aDelaySeconds);
    // A port of 0 leaves ok() false and FError set.
    FPort = StartPythonServer(FProcess, args, &FError);
}

TestSmtpServer::~TestSmtpServer() {
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
}

int TestSmtpServer::count() const {
    // One .eml file per message received.
    return int(QDir(FSpool.path()).entryList({"*.eml"}).size());
}

int TestSmtpServer::logins() const {
    QFile f(FSpool.filePath("logins"));
    // One line per login tried; a missing file counts as none.
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
}

QByteArray TestSmtpServer::message(int aIndex) const {
    // Indexes are zero-based while the spool names files from 1, so index 0 reads "1.eml".
    QFile f(FSpool.filePath(QString("%1.eml").arg(aIndex + 1)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList TestSmtpServer::envelope(int aIndex) const {
    QFile f(FSpool.filePath(QString("%1.env").arg(aIndex + 1)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Empty lines are dropped; a missing envelope gives an empty list.
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QJsonObject TestSmtpServer::parsed(int aIndex) const {
    QProcess parser;
    parser.start("/usr/bin/python3",
                 {QStringLiteral(QUILLO_SOURCE_DIR "/tests/servers/parse_mail.py"),
                  FSpool.filePath(QString("%1.eml").arg(aIndex + 1))});
    parser.waitForFinished(30000);
    // Output that is not a JSON object, including none at all, yields an empty object.
    return QJsonDocument::fromJson(parser.readAllStandardOutput()).object();
}

TestSmbServer::TestSmbServer() {
    // Listening on port 0 lets the system pick a free port; closing the probe frees it so that
    // smbd can bind it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    const QString root = FRoot.path();
    // The share folders and the private directories the configuration points samba at.
    for (const char* sub : {"Documentos", "Fotos", "priv", "lock", "state", "cache", "pid", "rpc"})
        QDir(root).mkpath(QLatin1String(sub));
    const QString conf = FRoot.filePath("smb.conf");
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly)) {
        FError = "smb.conf: " + f.errorString();
        return;
    }
    // %1 is the port and %2 the temporary root, so every state and log file stays inside it.
    f.write(QStringLiteral("[global]\n"
                           "workgroup = QUILLOTESTE\n"
                           "netbios name = SERVIDORTESTE\n"
                           "server string = Servidor de teste\n"
                           "interfaces = 127.0.0.1/8\n"
                           "bind interfaces only = yes\n"
                           "smb ports = %1\n"
                           "server role = standalone server\n"
                           "map to guest = Bad User\n"
                           "rpc start on demand helpers = no\n"
                           "load printers = no\n"
                           "printcap name = /dev/null\n"
                           "disable spoolss = yes\n"
                           "private dir = %2/priv\n"
                           "lock directory = %2/lock\n"
                           "state directory = %2/state\n"
                           "cache directory = %2/cache\n"
                           "pid directory = %2/pid\n"
                           "ncalrpc dir = %2/rpc\n"
                           "log file = %2/log.%%m\n"
                           "[Documentos]\n"
                           "path = %2/Documentos\n"
                           "comment = Arquivos do escritorio\n"
                           "guest ok = yes\n"
                           "read only = yes\n"
                           "[Fotos]\n"
                           "path = %2/Fotos\n"
                           "comment = Fotos da familia\n"
                           "guest ok = yes\n")
                .arg(port)
                .arg(root)
                .toUtf8());
    // Closed so the file is complete before either daemon reads it.
    f.close();
    // The shares are listed through samba-dcerpcd; started here, not on demand by smbd, so
    // that it reads this configuration.
    FRpc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FRpc.start("/usr/libexec/samba/samba-dcerpcd",
               {"--foreground", "--libexec-rpcds", "-s", conf, "-d", "0"});
    FSmbd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Each in a process group of its own, which they end with themselves.
    FSmbd.start("/usr/sbin/smbd", {"--foreground", "-s", conf, "-d", "0"});
    if (!FRpc.waitForStarted(10000) || !FSmbd.waitForStarted(10000)) {
        FError = "smbd: " + FSmbd.errorString() + " / samba-dcerpcd: " + FRpc.errorString();
        return;
    }
    // Up to 20 s for smbd to listen and samba-dcerpcd to offer the share list.
    const QString shareList = root + "/rpc/np/srvsvc";
    for (int i = 0; i < 200; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        // Ready only when smbd accepts connections and the srvsvc pipe that lists shares exists;
        // either alone is not enough for listing.
        if (s.waitForConnected(100) && QFile::exists(shareList)) {
            FPort = port;
            return;
        }
        // Gives up early once smbd has exited instead of polling out the full count.
        if (FSmbd.state() == QProcess::NotRunning) break;
        QThread::msleep(100);
    }
    FError = "smbd does not listen on port " + QString::number(port) + " or no " + shareList;
}

TestSmbServer::~TestSmbServer() {
    // smbd is stopped before samba-dcerpcd; the last wait lets a kill take effect before the
    // folder is removed.
    for (QProcess* p : {&FSmbd, &FRpc}) {
        p->terminate();
        if (!p->waitForFinished(5000)) p->kill();
        p->waitForFinished(2000);
    }
}

TestImapServer::TestImapServer() {
    const QString cert = TestSmtpServer::certificate();
    QString key = cert;
    key.replace("cert.pem", "key.pem");
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(
        "/usr/bin/python3",
        {QStringLiteral(QUILLO_SOURCE_DIR "/tests/servers/imap_server.py"), "serve", FRoot.path(),
         "--cert", cert, "--key", key, "--user", user(), "--password", password()});
    if (!FProcess.waitForStarted(10000)) {
        FError = "imap_server.py: " + FProcess.errorString();
        return;
    }
    while (FProcess.waitForReadyRead(20000)) {
        const QList<QByteArray> words = FProcess.readLine().trimmed().split(' ');
        // The script reports both ports in one line, "READY <tls> <starttls>", so exactly three
        // words are required.
        if (words.size() == 3 && words[0] == "READY") {
            FTlsPort = words[1].toInt();
            FStartTlsPort = words[2].toInt();
            return;
        }
    }
    // Dovecot's log is appended as the reason.
    FError = "dovecot did not start: " + log();
}

TestImapServer::~TestImapServer() {
    FProcess.terminate();
    if (!FProcess.waitForFinished(8000)) FProcess.kill();
    FProcess.waitForFinished(2000);
}

QString TestImapServer::log() const {
    QFile f(FRoot.filePath("dovecot.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs one script command against this server's folder with aInput on standard input; closing the
// write channel gives the script end of file. It is true only on a normal exit with code 0, and
// otherwise standard error is logged. Standard output is handed back even on failure.
bool TestImapServer::tool(const QStringList& aArgs, const QByteArray& aInput, QByteArray* aOut) {
    QProcess p;
    p.start("/usr/bin/python3",
            QStringList{QStringLiteral(QUILLO_SOURCE_DIR "/tests/servers/imap_server.py")} + aArgs);
    if (!p.waitForStarted(10000)) return false;
    p.write(aInput);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (aOut) *aOut = p.readAllStandardOutput();
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning("imap_server.py %s: %s", qPrintable(aArgs.join(u' ')),
                 p.readAllStandardError().constData());
    return ok;
}

bool TestImapServer::deliver(const QByteArray& aMessage, const QString& aMailbox) {
    return tool({"deliver", FRoot.path(), aMailbox}, aMessage);
}

bool TestImapServer::renewUidValidity(const QString& aMailbox) {
    return tool({"renew", FRoot.path(), aMailbox}, {});
}

QStringList TestImapServer::flags(const QString& aMailbox) {
    QByteArray out;
    tool({"flags", FRoot.path(), aMailbox}, {}, &out);
    // One entry per non-empty line of the script's output.
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

TestHttpServer::TestHttpServer() {
    QTcpServer probe;
    // Same free-port probe as the SMB server.
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    FUrl = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    // Python's http.server serves its working directory, here the empty temporary folder.
    FProcess.setWorkingDirectory(FRoot.path());
    FProcess.start("/usr/bin/python3",
                   {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1"});
    // If Python does not start, FReady stays false and ok() reports it.
    if (!FProcess.waitForStarted(10000)) return;
    // Each try waits up to 100 ms to connect and sleeps 100 ms after a failure.
    for (int i = 0; i < 150 && !FReady; ++i) {  // up to 15 s for the interpreter to listen
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        FReady = s.waitForConnected(100);
        if (!FReady) QThread::msleep(100);
    }
}

void TestHttpServer::stop() {
    // Does nothing when already stopped, so a test's stopServer and the destructor can both call
    // it.
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(10000)) FProcess.kill();
}

TestProbeFolder::TestProbeFolder(bool aAutomatic) {
    // FHttp is constructed before this body runs, so its URL is already known.
    QSettings ini(iniPath(), QSettings::IniFormat);
    ini.setValue("CheckCom/URL", FHttp.url());
    ini.setValue("CheckCom/Auto", aAutomatic);
}

TestCepServer::TestCepServer(bool aTls) : FTls(aTls) {
    QStringList args = {QStringLiteral(QUILLO_SOURCE_DIR "/tests/servers/cep_server.py"),
                        FFolder.path()};
    if (aTls) {
        const QString cert = TestSmtpServer::certificate();
        QString key = cert;
        key.replace("cert.pem", "key.pem");
        // TLS mode reuses the shared certificate and its key beside it.
        args << "--cert" << cert << "--key" << key;
    }
    FPort = StartPythonServer(FProcess, args, &FError);
}

TestCepServer::~TestCepServer() {
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
}

QString TestCepServer::base() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(FTls ? "https" : "http").arg(FPort);
}

void TestCepServer::put(const QString& aDigits, const QByteArray& aBody) {
    // Opening WriteOnly replaces an earlier body for the same code; a file that cannot be opened
    // is skipped silently.
    QFile f(FFolder.filePath(aDigits + QStringLiteral(".json")));
    if (f.open(QIODevice::WriteOnly)) f.write(aBody);
}

TestFtpServer::TestFtpServer() {
    FPort = StartPythonServer(FProcess,
                              {QStringLiteral(QUILLO_SOURCE_DIR "/tests/servers/ftp_server.py"),
                               FFolder.path(), "--user", user(), "--password", password()},
                              &FError);
}

TestFtpServer::~TestFtpServer() {
    // Goes through stop(), so an earlier explicit stop leaves nothing to do here.
    stop();
}

void TestFtpServer::stop() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
}
