#include "MailServers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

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
        key.replace("cert.pem", "key.pem");
        args << "--cert" << cert << "--key" << key;
    }
    args << "--user" << user() << "--password" << password();
    if (aDelaySeconds > 0) args << "--delay" << QString::number(aDelaySeconds);
    FPort = StartPythonServer(FProcess, args, &FError);
}

TestSmtpServer::~TestSmtpServer() {
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
}

int TestSmtpServer::count() const {
    return int(QDir(FSpool.path()).entryList({"*.eml"}).size());
}

int TestSmtpServer::logins() const {
    QFile f(FSpool.filePath("logins"));
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
}

QByteArray TestSmtpServer::message(int aIndex) const {
    QFile f(FSpool.filePath(QString("%1.eml").arg(aIndex + 1)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList TestSmtpServer::envelope(int aIndex) const {
    QFile f(FSpool.filePath(QString("%1.env").arg(aIndex + 1)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QJsonObject TestSmtpServer::parsed(int aIndex) const {
    QProcess parser;
    parser.start("/usr/bin/python3",
                 {QStringLiteral(QUILLO_SOURCE_DIR "/tests/servers/parse_mail.py"),
                  FSpool.filePath(QString("%1.eml").arg(aIndex + 1))});
    parser.waitForFinished(30000);
    return QJsonDocument::fromJson(parser.readAllStandardOutput()).object();
}

TestSmbServer::TestSmbServer() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    const QString root = FRoot.path();
    for (const char* sub : {"Documentos", "Fotos", "priv", "lock", "state", "cache", "pid", "rpc"})
        QDir(root).mkpath(QLatin1String(sub));
    const QString conf = FRoot.filePath("smb.conf");
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly)) {
        FError = "smb.conf: " + f.errorString();
        return;
    }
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
        if (s.waitForConnected(100) && QFile::exists(shareList)) {
            FPort = port;
            return;
        }
        if (FSmbd.state() == QProcess::NotRunning) break;
        QThread::msleep(100);
    }
    FError = "smbd does not listen on port " + QString::number(port) + " or no " + shareList;
}

TestSmbServer::~TestSmbServer() {
    for (QProcess* p : {&FSmbd, &FRpc}) {
        p->terminate();
        if (!p->waitForFinished(5000)) p->kill();
        p->waitForFinished(2000);
    }
}

namespace {
int FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}
}  // namespace

TestImapServer::TestImapServer() {
    const QString root = FRoot.path();
    const bool asRoot = ::geteuid() == 0;
    // Dovecot runs its login and mail processes as unprivileged users when started by root:
    // they must reach the folder.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther);
    for (const char* sub : {"run", "state", "home"}) QDir(root).mkpath(QLatin1String(sub));
    const QString cert = TestSmtpServer::certificate();
    QString key = cert;
    key.replace("cert.pem", "key.pem");
    QString mailUser = QString::fromLocal8Bit(qgetenv("USER"));
    if (asRoot) {
        mailUser = QStringLiteral("dovecot");
        QProcess::execute("chown", {"dovecot:dovecot", root + "/home"});
    } else {
        QProcess id;
        id.start("id", {"-un"});
        id.waitForFinished(5000);
        mailUser = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    }
    QProcess idg;
    idg.start("id", {"-gn", mailUser});
    idg.waitForFinished(5000);
    const QString mailGroup = QString::fromLocal8Bit(idg.readAllStandardOutput()).trimmed();
    {
        QFile passwd(root + "/passwd");
        passwd.open(QIODevice::WriteOnly);
        passwd.write((user() + ":{PLAIN}" + password() + "\n").toUtf8());
    }
    FTlsPort = 0;
    const int tls = FreePort(), plain = FreePort();
    QFile f(root + "/dovecot.conf");
    if (!f.open(QIODevice::WriteOnly)) {
        FError = "dovecot.conf: " + f.errorString();
        return;
    }
    f.write(QStringLiteral("base_dir = %1/run\n"
                           "state_dir = %1/state\n"
                           "log_path = %1/dovecot.log\n"
                           "protocols = imap\n"
                           "listen = 127.0.0.1\n"
                           "ssl = yes\n"
                           "ssl_cert = <%2\n"
                           "ssl_key = <%3\n"
                           "disable_plaintext_auth = yes\n"
                           "auth_mechanisms = plain login\n"
                           "auth_failure_delay = 0\n"
                           "first_valid_uid = 1\n"
                           "default_internal_user = %4\n"
                           "default_internal_group = %5\n"
                           "default_login_user = %6\n"
                           "passdb {\n  driver = passwd-file\n"
                           "  args = scheme=PLAIN username_format=%u %1/passwd\n}\n"
                           "userdb {\n  driver = static\n"
                           "  args = uid=%4 gid=%5 home=%1/home/%n allow_all_users=yes\n}\n"
                           "mail_location = maildir:~/Maildir\n"
                           "namespace inbox {\n  inbox = yes\n  separator = /\n"
                           "  mailbox Junk {\n    special_use = \\Junk\n    auto = create\n  }\n}\n"
                           "service imap-login {\n"
                           "  chroot =\n"
                           "  inet_listener imap {\n    port = %7\n  }\n"
                           "  inet_listener imaps {\n    port = %8\n    ssl = yes\n  }\n}\n"
                           "service anvil {\n  chroot =\n}\n")
                .arg(root, cert, key, mailUser, mailGroup,
                     asRoot ? QStringLiteral("dovenull") : mailUser)
                .arg(plain)
                .arg(tls)
                .toUtf8());
    f.close();
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start("/usr/sbin/dovecot", {"-F", "-c", root + "/dovecot.conf"});
    if (!FProcess.waitForStarted(10000)) {
        FError = "dovecot: " + FProcess.errorString();
        return;
    }
    for (int i = 0; i < 150; ++i) {  // up to 15 s to listen
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(tls));
        if (s.waitForConnected(100)) {
            FTlsPort = tls;
            FStartTlsPort = plain;
            return;
        }
        if (FProcess.state() == QProcess::NotRunning) break;
        QThread::msleep(100);
    }
    FError = "dovecot does not listen: " + log();
}

TestImapServer::~TestImapServer() {
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
    FProcess.waitForFinished(2000);
}

QString TestImapServer::log() const {
    QFile f(FRoot.filePath("dovecot.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool TestImapServer::doveadm(const QStringList& aArgs, const QByteArray& aInput, QByteArray* aOut) {
    QProcess p;
    p.start("/usr/bin/doveadm", QStringList{"-c", FRoot.filePath("dovecot.conf")} + aArgs);
    if (!p.waitForStarted(10000)) return false;
    p.write(aInput);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (aOut) *aOut = p.readAllStandardOutput();
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning("doveadm %s: %s", qPrintable(aArgs.join(u' ')),
                 p.readAllStandardError().constData());
    return ok;
}

bool TestImapServer::deliver(const QByteArray& aMessage, const QString& aMailbox) {
    return doveadm({"save", "-u", user(), "-m", aMailbox}, aMessage);
}

bool TestImapServer::renewUidValidity(const QString& aMailbox) {
    // A validity other than any the mailbox had: the next second's clock.
    const QString validity = QString::number(QDateTime::currentSecsSinceEpoch() + 100000);
    return doveadm({"mailbox", "update", "-u", user(), "--uid-validity", validity, aMailbox}, {});
}

QStringList TestImapServer::flags(const QString& aMailbox) {
    QByteArray out;
    doveadm({"fetch", "-u", user(), "flags", "mailbox", aMailbox}, {}, &out);
    QStringList lines;
    for (const QByteArray& l : out.split('\n'))
        if (l.startsWith("flags:")) lines << QString::fromUtf8(l.mid(6)).trimmed();
    return lines;
}

TestHttpServer::TestHttpServer() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    FUrl = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    FProcess.setWorkingDirectory(FRoot.path());
    FProcess.start("/usr/bin/python3",
                   {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1"});
    if (!FProcess.waitForStarted(10000)) return;
    for (int i = 0; i < 150 && !FReady; ++i) {  // up to 15 s for the interpreter to listen
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        FReady = s.waitForConnected(100);
        if (!FReady) QThread::msleep(100);
    }
}

void TestHttpServer::stop() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(10000)) FProcess.kill();
}

TestProbeFolder::TestProbeFolder(bool aAutomatic) {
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
    stop();
}

void TestFtpServer::stop() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
}
