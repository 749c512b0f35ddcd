// Blocks of bytes between the programs of one user over local sockets in the Linux abstract
// namespace (nothing stale survives a crash).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QLocalServer;
class QObject;

// Abstract names carry no permissions, so both ends check who is at the other end: peers of
// other users are refused.

// Who answered under a name.
enum class LocalPeer { None, Ours, Foreign };

namespace quillo {

// Sends aBlock to the server named aName. aPeer, when given, tells who answered: nobody, a
// program of this user, or a socket of another user (which gets nothing). True when the
// block was handed over.
bool SendLocalBlock(const QString& aName, const QByteArray& aBlock, int aTimeoutMs,
                    LocalPeer* aPeer = nullptr);

// Listens under aName; each connection's whole block, up to aMaxBlock bytes, goes to aOnBlock
// when the peer disconnects (larger blocks are dropped). Null when the name is taken.
QLocalServer* ListenLocal(const QString& aName, QObject* aOwner, qsizetype aMaxBlock,
                          std::function<void(const QByteArray&)> aOnBlock);

}  // namespace quillo
