#include "MailServers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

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
