#include "LocalSockets.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {
// The credentials the kernel recorded for the other end (at connect or listen time).
bool SameUser(QLocalSocket* aSocket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(int(aSocket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == getuid();
}
}  // namespace

namespace quillo {

bool SendLocalBlock(const QString& aName, const QByteArray& aBlock, int aTimeoutMs,
                    LocalPeer* aPeer) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(aName);
    const bool connected = socket.waitForConnected(aTimeoutMs);
    // Anyone may take an abstract name: a socket of another user gets nothing from us.
    const LocalPeer peer = !connected          ? LocalPeer::None
                           : SameUser(&socket) ? LocalPeer::Ours
                                               : LocalPeer::Foreign;
    if (aPeer) *aPeer = peer;
    if (peer != LocalPeer::Ours) {
        socket.abort();
        return false;
    }
    socket.write(aBlock);
    const bool written = socket.waitForBytesWritten(aTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return written;
}

QLocalServer* ListenLocal(const QString& aName, QObject* aOwner, qsizetype aMaxBlock,
                          std::function<void(const QByteArray&)> aOnBlock) {
    auto* server = new QLocalServer(aOwner);
    server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server->listen(aName)) {
        delete server;
        return nullptr;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, aMaxBlock, aOnBlock] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            if (!SameUser(socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, aMaxBlock] {
                buffer->append(socket->readAll());
                if (buffer->size() > aMaxBlock) socket->abort();  // nobody sends this much
            });
            QObject::connect(socket, &QLocalSocket::disconnected, server,
                             [socket, buffer, aMaxBlock, aOnBlock] {
                                 buffer->append(socket->readAll());
                                 if (buffer->size() <= aMaxBlock) aOnBlock(*buffer);
                                 socket->deleteLater();
                             });
        }
    });
    return server;
}

}  // namespace quillo
