#include "SingleInstance.h"

#include "PeerCheck.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

SingleInstance::SingleInstance(const QString& aKey, QObject* aParent)
    : QObject(aParent), FName(aKey + QStringLiteral("-%1").arg(getuid())) {}

bool SingleInstance::handOver(const QStringList& aArgs, int aTimeoutMs) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(FName);
    if (!socket.waitForConnected(aTimeoutMs)) return false;
    socket.write(aArgs.join(QChar(0)).toUtf8());
    socket.flush();
    socket.waitForBytesWritten(aTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen() {
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!FServer->listen(FName)) return false;
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = FServer->nextPendingConnection()) {
            if (!SameUser(socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
                const QString text = QString::fromUtf8(socket->readAll());
                Q_EMIT activated(text.split(QChar(0)));
                socket->deleteLater();
            });
        }
    });
    return true;
}
