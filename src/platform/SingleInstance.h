#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One running copy per user: a second start hands its command line to the first over a
// local socket (Linux abstract namespace, so nothing stale survives a crash) and ends.
// Connections from other users are refused.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& aKey, QObject* aParent = nullptr);

    // True when another copy runs and took aArgs: this copy should end now.
    bool handOver(const QStringList& aArgs, int aTimeoutMs = 2000);
    // Becomes the running copy; false when the name is taken.
    bool listen();
    QString serverName() const { return FName; }

Q_SIGNALS:
    void activated(const QStringList& aArgs);

private:
    QString FName;
    QLocalServer* FServer = nullptr;
};
