/*
 * Subscribes to logind's PrepareForSleep signal on the given bus and mirrors it: each signal
 * updates the asleep flag and is sent on as sleeping().
 */
#include "SleepWatch.h"

SleepWatch::SleepWatch(QObject* aParent) : QObject(aParent) {
    listen(QDBusConnection::systemBus());
}

SleepWatch::SleepWatch(const QDBusConnection& aBus, QObject* aParent) : QObject(aParent) {
    listen(aBus);
}

void SleepWatch::listen(QDBusConnection aBus) {
    // A bus that is not connected leaves FListening false and no signal ever arrives, so asleep()
    // stays false.
    if (!aBus.isConnected()) return;
    FListening = aBus.connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
}

void SleepWatch::onPrepareForSleep(bool aStarting) {
    FAsleep = aStarting;
    Q_EMIT sleeping(aStarting);
}
