#include "LocalEndpoint.h"

#include "PeerCheck.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
constexpr qsizetype kMaxBlock = 64 * 1024;
}  // namespace

LocalEndpoint::LocalEndpoint(const QString& aTitle, QObject* aParent) : QObject(aParent), FName(nameFor(aTitle)) {}

namespace {
QString& Scope() {
    static QString scope;
    return scope;
}
}  // namespace

void LocalEndpoint::setScope(const QString& aScope) { Scope() = aScope; }

QString LocalEndpoint::nameFor(const QString& aTitle) {
    return QStringLiteral("tervia-interapp-%1%2-%3").arg(Scope(), aTitle.toLower()).arg(getuid());
}

bool LocalEndpoint::send(const QString& aTitle, const QByteArray& aBlock, int aTimeoutMs) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(nameFor(aTitle));
    if (!socket.waitForConnected(aTimeoutMs)) return false;
    socket.write(aBlock);
    const bool written = socket.waitForBytesWritten(aTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return written;
}

bool LocalEndpoint::listen() {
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
            auto* buffer = new QByteArray;
            connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
                buffer->append(socket->readAll());
                if (buffer->size() > kMaxBlock) socket->abort();  // nobody sends this much
            });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (buffer->size() <= kMaxBlock) Q_EMIT received(*buffer);
                delete buffer;
                socket->deleteLater();
            });
        }
    });
    return true;
}
