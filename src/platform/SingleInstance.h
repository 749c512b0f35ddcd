// SingleInstance, which keeps one running copy per user: a second start hands its command line to
// the first over a local socket and ends.
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// The socket is in the Linux abstract namespace, so nothing stale survives a crash.
// Connections from other users are refused, and a name held by another user is not taken
// for a running copy.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    enum Outcome {
        First,       // this copy holds the name: it is the running one
        HandedOver,  // another copy of this user runs and took the arguments: end now
        Unguarded,   // the name could not be held (see why()): run, but without the guard
    };

    explicit SingleInstance(const QString& aKey, QObject* aParent = nullptr);

    // The whole start decision. The kernel lets one copy bind the name; any other copy
    // hands its arguments to the holder, so two copies started together end up as one.
    Outcome claim(const QStringList& aArgs, int aTimeoutMs = 2000);
    // True when another copy of this user runs and took aArgs: this copy should end now.
    bool handOver(const QStringList& aArgs, int aTimeoutMs = 2000);
    // Becomes the running copy; false when the name is taken.
    bool listen();
    QString serverName() const { return FName; }
    // Why the last claim ended Unguarded.
    const QString& why() const { return FWhy; }

  Q_SIGNALS:
    void activated(const QStringList& aArgs);

  private:
    QString FName;
    QString FWhy;
    QLocalServer* FServer = nullptr;
};
