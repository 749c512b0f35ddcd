// The check for a newer version: "version.upd" fetched from the update server (FTP in active
// mode, FTPS or HTTPS) into the settings folder and compared with the running version. Nothing
// fetched is ever run: the user is shown the version and pointed to the download page.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;

namespace quillo {

// Where the version information lives. Kept in section "Atualizacao" of "ApresentaA.ini";
// the password in the desktop keyring, or enciphered in the file where none runs.
struct TUpdateSettings {
    // A host name ("ftp.example.org", FTP), or a URL whose scheme chooses the protocol:
    // "ftp://", "ftps://" (TLS from the start) or "https://", with an optional port.
    // Empty: no server, nothing is checked.
    QString servidor;
    QString caminho = QStringLiteral("/version.upd");
    QString usuario = QStringLiteral("anonymous");
    QString senha;
    QString paginaDownload;  // opened by the desktop's opener when a new version exists
    int timeoutMs = 15000;

    bool configured() const { return !servidor.trimmed().isEmpty(); }
    // The address of "version.upd", without user or password; empty when the server's
    // scheme is none of the three.
    QString url() const;
};

TUpdateSettings ReadUpdateSettings(const QString& aIniPath);
bool WriteUpdateSettings(const QString& aIniPath, const TUpdateSettings& aSettings);

struct TUpdateResult {
    enum Status { Available, UpToDate, NoFile, Failed, NotConfigured };
    Status status = NotConfigured;
    QString version;    // the file's first line
    QStringList lines;  // the whole file
    QString error;      // why the check failed, in curl's words
};

// Fetches "version.upd" into aFolder (blocking: run it off the window thread). The file is
// replaced whole, and removed when the server has none, so a stale copy never speaks for the
// server. The server's version is up to date when it equals aRunningVersion, or is older.
TUpdateResult CheckForUpdate(const TUpdateSettings& aSettings, const QString& aFolder,
                             const QString& aRunningVersion,
                             const std::atomic<bool>* aCancel = nullptr);

// What the update label says about a result.
QString UpdateLabelText(const TUpdateResult& aResult);

// Runs one check at a time on a thread of its own and reports on the thread that owns it.
class TUpdateCheck : public QObject {
    Q_OBJECT
  public:
    explicit TUpdateCheck(QObject* aParent = nullptr);
    ~TUpdateCheck() override;
    // False (nothing started) while a check runs.
    bool start(const TUpdateSettings& aSettings, const QString& aFolder,
               const QString& aRunningVersion);
    bool running() const { return FThread != nullptr; }

  Q_SIGNALS:
    void finished(const quillo::TUpdateResult& aResult);

  private:
    QThread* FThread = nullptr;
    std::shared_ptr<std::atomic<bool>> FCancel;
};

}  // namespace quillo
