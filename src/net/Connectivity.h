// TConnectivityWatch, which tells whether the local network and the Internet are reachable, probing
// on a worker thread (by default the mail server) and logging each change.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QSettings;

namespace quillo {

// Whether a TCP connection to the target opens within the time-out. The target is
// "host:port" or a URL ("smtp://host:587", "http://host/": the scheme's port when none is
// given).
bool ProbeAddress(const QString& aTarget, int aTimeoutMs);

}  // namespace quillo

// The connectivity watch: the local network state and the Internet probe with its
// intervals, "CheckLan.ini", and the log of changes. The probe runs on a worker thread;
// its result comes back to this thread, which alone writes the Internet flag.
class TConnectivityWatch : public QObject {
    Q_OBJECT
  public:
    struct Settings {
        double internetMinutes = 1;
        double lanMinutes = 1;
        bool automatic = true;
        QString url;  // the probe target; empty: the configured SMTP server
    };

    explicit TConnectivityWatch(QObject* aParent = nullptr);
    ~TConnectivityWatch() override;

    void inicializar(const QString& aPath);
    Settings& settings() { return FSettings; }
    // What an empty probe target stands for: the configured SMTP host and port, asked at
    // each probe so that a changed account is followed.
    void setDefaultTarget(std::function<QString()> aTarget) { FDefaultTarget = std::move(aTarget); }
    QString probeTarget() const;
    bool p_CanThread() const { return FCanThread; }
    void set_p_CanThread(bool a) { FCanThread = a; }
    const QStringList& log() const { return FLog; }
    bool internetShown() const { return FInternetShown; }
    bool lanConnected() const { return FLanConnected; }
    bool probing() const { return FProbing; }
    int internetInterval() const { return FInternetTimer.interval(); }
    int lanInterval() const { return FLanTimer.interval(); }
    bool internetTimerActive() const { return FInternetTimer.isActive(); }
    int probeTimeoutMs = 5000;

    void insLog(const QString& aLog);
    int setTimerInternet(int aMinutos);
    void setAutomatic(bool aOn);
    void checarAgora();
    void checkLan();
    void Aceitar();
    // Stops both timers (the program is closing).
    void stop();

  Q_SIGNALS:
    void probeFinished(bool aReachable);

  private:
    void onProbe(bool aReachable);
    // The program-wide flag: the system's reachability where it is known, else the probe's.
    void publish();

    Settings FSettings;
    std::function<QString()> FDefaultTarget;
    std::unique_ptr<QSettings> FIni;
    bool FInitiated = false;
    bool FCanThread = true;
    bool FProbing = false;
    bool FInternetShown = false;
    bool FLanConnected = false;
    QStringList FLog;
    QTimer FInternetTimer;
    QTimer FLanTimer;
};
