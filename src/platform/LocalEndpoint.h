// LocalEndpoint, a named mailbox between the programs of one user: a program listens under its own
// title, and another sends it a block of bytes.
#pragma once

#include <QByteArray>
#include <QObject>

class QLocalServer;

// Abstract-namespace sockets; peers of other users are refused.
class LocalEndpoint : public QObject {
    Q_OBJECT
  public:
    explicit LocalEndpoint(const QString& aTitle, QObject* aParent = nullptr);
    bool listen();
    // Delivers aBlock to the program listening under aTitle; false when none listens.
    static bool send(const QString& aTitle, const QByteArray& aBlock, int aTimeoutMs = 2000);
    static QString nameFor(const QString& aTitle);
    // Tests keep their mailboxes apart from a running program's (and from each other's).
    static void setScope(const QString& aScope);

  Q_SIGNALS:
    void received(const QByteArray& aBlock);

  private:
    QString FName;
    QLocalServer* FServer = nullptr;
};
