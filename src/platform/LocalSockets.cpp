#include "LocalSockets.h"

#include <QDir>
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

// A name that is a path is a socket file in a folder of the user's own (the runtime folder);
// any other is an abstract name, which anyone may take.
QLocalSocket::SocketOptions OptionsFor(const QString& aName) {
    return QDir::isAbsolutePath(aName) ? QLocalSocket::NoOptions
                                       : QLocalSocket::AbstractNamespaceOption;
}
}  // namespace

namespace quillo {

bool SendLocalBlock(const QString& aName, const QByteArray& aBlock, int aTimeoutMs,
                    LocalPeer* aPeer) {
    QLocalSocket socket;
    socket.setSocketOptions(OptionsFor(aName));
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
    server->setSocketOptions(QDir::isAbsolutePath(aName) ? QLocalServer::NoOptions
                                                         : QLocalServer::AbstractNamespaceOption);
    bool listening = server->listen(aName);
    if (!listening && server->serverError() == QAbstractSocket::AddressInUseError &&
        QDir::isAbsolutePath(aName)) {
        // The socket file of a copy that died: nobody answers on it.
        QLocalSocket probe;
        probe.connectToServer(aName);
        if (!probe.waitForConnected(500)) {
            QLocalServer::removeServer(aName);
            listening = server->listen(aName);
        }
    }
    if (!listening) {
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
                                 // Nothing sent: a copy only looking whether this one lives.
                                 if (!buffer->isEmpty() && buffer->size() <= aMaxBlock)
                                     aOnBlock(*buffer);
                                 socket->deleteLater();
                             });
        }
    });
    return server;
}

}  // namespace quillo
