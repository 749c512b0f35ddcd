// The inbox reader as the programs run it: the settings, the pause after refused logins (as the
// SMTP side has), the read on a worker thread, and the recording on the thread that owns the
// loans. QuilloPRJ reads every 10 minutes and after each pass; quillo-remind once per run.
#pragma once

#include "InboxReader.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

class TEmprestimoManager;
class QThread;

class TInboxService : public QObject {
    Q_OBJECT
  public:
    static constexpr int kIntervalMs = 10 * 60 * 1000;

    TInboxService(TEmprestimoManager& aLoans, const QString& aSettingsFolder,
                  const QString& aDataFolder, QObject* aParent = nullptr);
    ~TInboxService() override;

    // Starts a read on a worker unless one runs, the account is off or paused; false when
    // nothing started (the reason goes to p_LastError when it is a fault).
    bool Start();
    // The whole read on this thread (quillo-remind); false on a fault (p_LastError).
    bool RunBlocking();
    // Reads every kIntervalMs from now on.
    void StartTimer() { FTimer.start(); }
    bool p_Busy() const { return FWorker != nullptr; }
    bool p_Paused() const;
    const QString& p_LastError() const { return FLastError; }
    // Lifts the pause (the user's "Retomar", or new settings).
    void Resume();
    // Ends a read under way within about a second; nothing half-read is recorded.
    void Stop();

  Q_SIGNALS:
    void finished(const quillo::TInboxOutcome& aOutcome);
    void failed(const QString& aError);
    void pausedChanged(bool aPaused);

  private:
    struct Prepared {
        TImapAccount account;
        quillo::TInboxState state;
    };
    std::optional<Prepared> prepare();
    void finish(const TImapAccount& aAccount, const quillo::TInboxFetch& aFetch);

    TEmprestimoManager& FLoans;
    QString FSettingsFolder;
    QString FDataFolder;
    QTimer FTimer;
    QThread* FWorker = nullptr;
    std::shared_ptr<std::atomic<bool>> FCancel = std::make_shared<std::atomic<bool>>(false);
    QString FLastError;
};
