// A peer of the local sockets run as another user by the single-instance tests:
//   ForeignPeer listen NAME   holds NAME and prints "ready" (until killed)
//   ForeignPeer send NAME TEXT  sends TEXT to NAME
#include "LocalSockets.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>

using quillo::ListenLocal;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("listen")) {
        QLocalServer* server = ListenLocal(args[2], &app, 1024, [](const QByteArray&) {});
        std::printf(server ? "ready\n" : "taken\n");
        std::fflush(stdout);
        return server ? app.exec() : 1;
    }
    if (args.size() >= 4 && args[1] == QLatin1String("send")) {
        // Written straight to the socket, with no check of its own: what any program of
        // that user could do.
        QLocalSocket socket;
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(args[2]);
        if (!socket.waitForConnected(2000)) return 1;
        socket.write(args[3].toUtf8());
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
        return 0;
    }
    return 2;
}
