// Real servers for the tests on 127.0.0.1, started and stopped with each test: aiosmtpd for SMTP
// (plain, STARTTLS or SMTPS, with AUTH), pyftpdlib for FTP and Python's http.server.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A real FTP server (pyftpdlib, tests/servers/ftp_server.py) on 127.0.0.1, serving the files a
// test puts into folder() to one account, in active and passive mode.
class TestFtpServer {
  public:
    TestFtpServer();
    ~TestFtpServer();
    bool ok() const { return FPort > 0; }
    int port() const { return FPort; }
    const QString& error() const { return FError; }
    QString folder() const { return FFolder.path(); }
    static QString user() { return QStringLiteral("versoes"); }
    static QString password() { return QStringLiteral("s3nh@FTP"); }
    // Ends the server now (a test of a server that went away).
    void stop();

  private:
    QTemporaryDir FFolder;
    QProcess FProcess;
    int FPort = 0;
    QString FError;
};

// A real SMTP server (aiosmtpd) on 127.0.0.1, started for the test and stopped with it.
class TestSmtpServer {
  public:
    // mode: "plain", "starttls" or "smtps"
    // aDelaySeconds: how long the server waits before accepting each message.
    explicit TestSmtpServer(const QString& aMode, double aDelaySeconds = 0);
    ~TestSmtpServer();
    bool ok() const { return FPort > 0; }
    int port() const { return FPort; }
    const QString& error() const { return FError; }
    static QString certificate();
    static QString user() { return QStringLiteral("conta@teste.local"); }
    static QString password() { return QStringLiteral("segredo"); }

    // The messages received so far: raw bytes and envelope (sender, then recipients).
    int count() const;
    QByteArray message(int aIndex) const;
    QStringList envelope(int aIndex) const;
    // A received message as Python's email package reads it (tests/servers/parse_mail.py):
    // headers, from/to/cc as [name, address] pairs, subject, date_offset_minutes, body,
    // body_charset, defects.
    QJsonObject parsed(int aIndex) const;
    // The logins tried so far, accepted or refused.
    int logins() const;

  private:
    QTemporaryDir FSpool;
    QProcess FProcess;
    int FPort = 0;
    QString FError;
};

// A real Samba server (smbd, with the samba-dcerpcd that lists its shares) on 127.0.0.1 and a
// free port, with a private smb.conf: workgroup "QUILLOTESTE", server "Servidor de teste" and
// the shares "Documentos" and "Fotos" with their comments.
class TestSmbServer {
  public:
    TestSmbServer();
    ~TestSmbServer();
    bool ok() const { return FPort > 0; }
    int port() const { return FPort; }
    const QString& error() const { return FError; }

  private:
    QTemporaryDir FRoot;
    QProcess FRpc;
    QProcess FSmbd;
    int FPort = 0;
    QString FError;
};

// A real Dovecot IMAP server on 127.0.0.1 (tests/servers/imap_server.py) with a private
// configuration: implicit TLS and STARTTLS ports with the certificate of
// TestSmtpServer::certificate(), one user with a Maildir and a spam folder named by SPECIAL-USE
// (\Junk). Messages are put in place with `doveadm save`, as mail arrives.
class TestImapServer {
  public:
    TestImapServer();
    ~TestImapServer();
    bool ok() const { return FTlsPort > 0; }
    const QString& error() const { return FError; }
    int tlsPort() const { return FTlsPort; }
    int startTlsPort() const { return FStartTlsPort; }
    static QString user() { return QStringLiteral("ana@teste.local"); }
    static QString password() { return QStringLiteral("s3nha-IMAP"); }
    static QString junk() { return QStringLiteral("Junk"); }
    // Delivers a message into the mailbox; false when doveadm refused it.
    bool deliver(const QByteArray& aMessage, const QString& aMailbox = QStringLiteral("INBOX"));
    // Gives the mailbox a new UIDVALIDITY, as a server rebuilt its indexes.
    bool renewUidValidity(const QString& aMailbox = QStringLiteral("INBOX"));
    // The flags of each message of the mailbox, as doveadm sees them.
    QStringList flags(const QString& aMailbox = QStringLiteral("INBOX"));
    // The server's log (logins refused and so on).
    QString log() const;

  private:
    // tests/servers/imap_server.py with a command on this server's folder.
    bool tool(const QStringList& aArgs, const QByteArray& aInput, QByteArray* aOut = nullptr);
    QTemporaryDir FRoot;
    QProcess FProcess;
    int FTlsPort = 0;
    int FStartTlsPort = 0;
    QString FError;
};

// Python's http.server on a free port of 127.0.0.1, serving an empty folder.
class TestHttpServer {
  public:
    TestHttpServer();
    ~TestHttpServer() { stop(); }
    bool ok() const { return FReady; }
    const QString& url() const { return FUrl; }
    void stop();

  private:
    QTemporaryDir FRoot;
    QProcess FProcess;
    QString FUrl;
    bool FReady = false;
};

// A settings folder whose "CheckLan.ini" points the connectivity probe at a local web server,
// which a test may stop mid-way to take the Internet away.
class TestProbeFolder {
  public:
    // aAutomatic: the probe's automatic checking as stored in the file.
    explicit TestProbeFolder(bool aAutomatic = true);
    bool ok() const { return FHttp.ok(); }
    QString path() const { return FDir.path(); }
    QString iniPath() const { return FDir.filePath(QStringLiteral("CheckLan.ini")); }
    const QString& url() const { return FHttp.url(); }
    void stopServer() { FHttp.stop(); }

  private:
    QTemporaryDir FDir;
    TestHttpServer FHttp;
};

// The postal-code web service of tests/servers/cep_server.py on a free port of 127.0.0.1:
// /ws/<code>/json/ serves the file <code>.json written into folder() (or the service's
// "not found" answer), /mudo/ never answers, /falha/ answers 500. With aTls it speaks
// https with the certificate of TestSmtpServer::certificate().
class TestCepServer {
  public:
    explicit TestCepServer(bool aTls = false);
    ~TestCepServer();
    bool ok() const { return FPort > 0; }
    const QString& error() const { return FError; }
    // "http://127.0.0.1:<port>" (or https), without a trailing slash.
    QString base() const;
    // The service's URL template for the tests' lookups.
    QString urlTemplate() const { return base() + QStringLiteral("/ws/{cep}/json/"); }
    // Serves aBody for the code aDigits from now on.
    void put(const QString& aDigits, const QByteArray& aBody);

  private:
    QTemporaryDir FFolder;
    QProcess FProcess;
    int FPort = 0;
    bool FTls = false;
    QString FError;
};
