/*
 * Asks the kernel for the peer's credentials through SO_PEERCRED; a failed query counts as another
 * user.
 */
#include "PeerCheck.h"

#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

bool SameUser(QLocalSocket* aSocket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(int(aSocket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == getuid();
}
