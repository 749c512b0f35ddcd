#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QLocalServer;
class QObject;

// Blocks of bytes between the programs of one user over local sockets in the Linux abstract
// namespace (nothing stale survives a crash). Peers of other users are refused.

// Sends aBlock to the server named aName. aConnected, when given, tells whether a server
// answered at all. True when the block was handed over.
bool SendLocalBlock(const QString& aName, const QByteArray& aBlock, int aTimeoutMs, bool* aConnected = nullptr);

// Listens under aName; each connection's whole block, up to aMaxBlock bytes, goes to aOnBlock
// when the peer disconnects (larger blocks are dropped). Null when the name is taken.
QLocalServer* ListenLocal(const QString& aName, QObject* aOwner, qsizetype aMaxBlock,
                          std::function<void(const QByteArray&)> aOnBlock);
