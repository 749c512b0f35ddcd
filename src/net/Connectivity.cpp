/*
 * Watches connectivity on two timers. The LAN check reads the system's network reachability, and
 * the Internet check opens a TCP connection to a target on a short-lived thread. inicializar reads
 * CheckLan.ini, bounds the minutes and starts automatic checks, and Aceitar writes them back.
 * Results meet in publish, which sets the global InternetReachable from the system state and falls
 * back to the last probe when the system does not know.
 */
#include "Connectivity.h"

#include "Clock.h"
#include "LocaleText.h"
#include "MailSettings.h"
#include "SmtpClient.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QPointer>
#include <QSettings>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

using quillo::InternetReachable;
using quillo::ProbeAddress;

namespace quillo {

bool ProbeAddress(const QString& aTarget, int aTimeoutMs) {
    const QString target = aTarget.trimmed();
    const QUrl url(target.contains(QStringLiteral("://")) ? target
                                                          : QStringLiteral("tcp://") + target);
    static const QHash<QString, int> schemePorts = {{QStringLiteral("http"), 80},
                                                    {QStringLiteral("https"), 443},
                                                    {QStringLiteral("smtp"), 25},
                                                    {QStringLiteral("smtps"), 465},
                                                    {QStringLiteral("ftp"), 21}};
    const int port = url.port(schemePorts.value(url.scheme().toLower(), -1));
    if (url.host().isEmpty() || port <= 0) return false;
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(port));
    const bool open = socket.waitForConnected(aTimeoutMs);
    // abort drops the connection at once, whether or not it opened.
    socket.abort();
    return open;
}

}  // namespace quillo

TConnectivityWatch::TConnectivityWatch(QObject* aParent) : QObject(aParent) {
    // Both timers do nothing while FCanThread is false.
    connect(&FInternetTimer, &QTimer::timeout, this, [this] {
        if (FCanThread) checarAgora();
    });
    connect(&FLanTimer, &QTimer::timeout, this, [this] {
        if (FCanThread) checkLan();
    });
    QNetworkInformation::loadDefaultBackend();  // once: the state then follows the system
    if (const QNetworkInformation* info = QNetworkInformation::instance())
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { publish(); });
    // Starts with the default minutes; inicializar later resets the interval from the file.
    FLanTimer.start(int(FSettings.lanMinutes * 60000));
    checkLan();
}

TConnectivityWatch::~TConnectivityWatch() = default;

void TConnectivityWatch::inicializar(const QString& aPath) {
    FInitiated = true;
    FIni = std::make_unique<QSettings>(
        (aPath.endsWith(u'/') ? aPath : aPath + u'/') + QStringLiteral("CheckLan.ini"),
        QSettings::IniFormat);
    FIni->beginGroup(QStringLiteral("CheckCom"));
    // Each interval is bounded to 1 to 15 minutes, so 0.5 becomes 1 and 30 becomes 15.
    FSettings.internetMinutes =
        qBound(1.0, FIni->value(QStringLiteral("Internet"), 1).toDouble(), 15.0);
    FSettings.lanMinutes = qBound(1.0, FIni->value(QStringLiteral("Lan"), 1).toDouble(), 15.0);
    FSettings.automatic = FIni->value(QStringLiteral("Auto"), true).toBool();
    FSettings.url = FIni->value(QStringLiteral("URL")).toString();
    FIni->endGroup();
    FLanTimer.setInterval(int(FSettings.lanMinutes * 60000));
    setAutomatic(FSettings.automatic);
    if (FSettings.automatic) checarAgora();
}

void TConnectivityWatch::insLog(const QString& aLog) {
    FLog.prepend(quillo::LongTimeText(quillo::Now().time()) + QStringLiteral(" - ") + aLog);
}

int TConnectivityWatch::setTimerInternet(int aMinutos) {
    FInternetTimer.setInterval(aMinutos * 30000);
    return FInternetTimer.interval();
}

void TConnectivityWatch::setAutomatic(bool aOn) {
    FSettings.automatic = aOn;
    if (aOn) {
        // An interval of zero or less means none was set yet, so the stored minutes are applied
        // before the timer starts.
        if (FInternetTimer.interval() <= 0) setTimerInternet(int(FSettings.internetMinutes));
        FInternetTimer.start();
    } else {
        FInternetTimer.stop();  // the Internet flag keeps its last value
    }
}

void TConnectivityWatch::checkLan() {
    // Unknown reachability (no backend on this system) counts as connected, as only the
    // offline state alone counts as no connection.
    const QNetworkInformation* info = QNetworkInformation::instance();
    FLanConnected =
        !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void TConnectivityWatch::checarAgora() {
    // FProbing stops a second probe while one is running; only onProbe clears it.
    if (FProbing) return;
    FProbing = true;
    const QString target = probeTarget();
    const int timeout = probeTimeoutMs;
    // The thread holds only a QPointer, so a result that arrives after the watcher is gone is
    // dropped. The result is queued to the application object, so onProbe runs on the main thread.
    QPointer<TConnectivityWatch> self(this);
    QThread* probe = QThread::create([self, target, timeout] {
        const bool reachable = ProbeAddress(target, timeout);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, reachable] {
                if (self) self->onProbe(reachable);
            },
            Qt::QueuedConnection);
    });
    // The thread deletes itself once its function returns.
    connect(probe, &QThread::finished, probe, &QObject::deleteLater);
    probe->start();
}

void TConnectivityWatch::onProbe(bool aReachable) {
    FProbing = false;
    // A log line is added only when the state changes, and the newest line comes first.
    if (!aReachable && FInternetShown) insLog(QStringLiteral("Conexão com internet perdida."));
    if (aReachable && !FInternetShown) insLog(QStringLiteral("Conexão com internet OK."));
    FInternetShown = aReachable;
    // The next check waits twice the reachable interval while the target is unreachable.
    setTimerInternet(int(FSettings.internetMinutes) * (aReachable ? 1 : 2));
    publish();
    Q_EMIT probeFinished(aReachable);
}

QString TConnectivityWatch::probeTarget() const {
    // A URL from the file wins; otherwise the default-target callback is used. With neither, the
    // empty target makes ProbeAddress return false.
    if (!FSettings.url.trimmed().isEmpty()) return FSettings.url;
    return FDefaultTarget ? FDefaultTarget() : QString();
}

void TConnectivityWatch::publish() {
    const QNetworkInformation* info = QNetworkInformation::instance();
    const auto state = info ? info->reachability() : QNetworkInformation::Reachability::Unknown;
    // When the system state is known, only Online counts, so Local or Site reachability gives
    // false.
    InternetReachable = state == QNetworkInformation::Reachability::Unknown
                            ? FInternetShown
                            : state == QNetworkInformation::Reachability::Online;
}

void TConnectivityWatch::Aceitar() {
    // Before inicializar there is no ini file, so nothing is written.
    if (!FInitiated) return;
    FIni->beginGroup(QStringLiteral("CheckCom"));
    FIni->setValue(QStringLiteral("Internet"), FSettings.internetMinutes);
    FIni->setValue(QStringLiteral("Lan"), FSettings.lanMinutes);
    FIni->setValue(QStringLiteral("Auto"), FSettings.automatic);
    FIni->setValue(QStringLiteral("URL"), FSettings.url);
    FIni->endGroup();
    FIni->sync();
    FLanTimer.setInterval(int(FSettings.lanMinutes * 60000));
    FInternetTimer.setInterval(int(FSettings.internetMinutes * 60000));
}

void TConnectivityWatch::stop() {
    // A probe that is already running still delivers its result, and setting an interval does not
    // restart a stopped timer.
    FInternetTimer.stop();
    FLanTimer.stop();
}
