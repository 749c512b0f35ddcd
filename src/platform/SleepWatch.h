// SleepWatch, which follows the machine going to sleep and waking (logind's PrepareForSleep on the
// system bus).
#pragma once

#include <QDBusConnection>
#include <QObject>

// Without a bus the machine is never seen asleep.
class SleepWatch : public QObject {
    Q_OBJECT
  public:
    explicit SleepWatch(QObject* aParent = nullptr);
    // Listens on aBus instead (tests use a bus of their own).
    SleepWatch(const QDBusConnection& aBus, QObject* aParent);
    bool listening() const { return FListening; }
    bool asleep() const { return FAsleep; }

  Q_SIGNALS:
    void sleeping(bool aStarting);

  private Q_SLOTS:
    void onPrepareForSleep(bool aStarting);

  private:
    void listen(QDBusConnection aBus);
    bool FListening = false;
    bool FAsleep = false;
};
