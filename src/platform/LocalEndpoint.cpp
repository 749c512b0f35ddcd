/*
 * Wraps the local-socket helpers under per-title mailbox names. send delivers a block to whoever
 * listens under a title, and listen serves the constructor's name, re-emitting each block as
 * received. The name is never a path, so it lives in the abstract namespace.
 */
#include "LocalEndpoint.h"

#include "LocalSockets.h"

#include <unistd.h>

using quillo::ListenLocal;
using quillo::SendLocalBlock;

namespace {
constexpr qsizetype kMaxBlock = 64 * 1024;

QString& Scope() {
    static QString scope;
    return scope;
}
}  // namespace

LocalEndpoint::LocalEndpoint(const QString& aTitle, QObject* aParent)
    : QObject(aParent), FName(nameFor(aTitle)) {}

void LocalEndpoint::setScope(const QString& aScope) {
    Scope() = aScope;
}

QString LocalEndpoint::nameFor(const QString& aTitle) {
    // Scope "t1", title "Editor" and uid 1000 give a name ending "t1editor-1000". The scope must
    // be set before an endpoint is built, because FName is fixed then.
    return QStringLiteral("tervia-interapp-%1%2-%3").arg(Scope(), aTitle.toLower()).arg(getuid());
}

bool LocalEndpoint::send(const QString& aTitle, const QByteArray& aBlock, int aTimeoutMs) {
    return SendLocalBlock(nameFor(aTitle), aBlock, aTimeoutMs);
}

bool LocalEndpoint::listen() {
    FServer = ListenLocal(FName, this, kMaxBlock,
                          [this](const QByteArray& aBlock) { Q_EMIT received(aBlock); });
    return FServer != nullptr;
}
