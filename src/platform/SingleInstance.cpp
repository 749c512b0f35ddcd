#include "SingleInstance.h"

#include "LocalSockets.h"

#include <QLocalServer>
#include <QThread>

#include <unistd.h>

using quillo::ListenLocal;
using quillo::SendLocalBlock;

SingleInstance::SingleInstance(const QString& aKey, QObject* aParent)
    : QObject(aParent), FName(aKey + QStringLiteral("-%1").arg(getuid())) {}

bool SingleInstance::handOver(const QStringList& aArgs, int aTimeoutMs) {
    // Another copy answered: this one ends, even if the arguments did not all get through.
    LocalPeer peer = LocalPeer::None;
    SendLocalBlock(FName, aArgs.join(QChar(0)).toUtf8(), aTimeoutMs, &peer);
    return peer == LocalPeer::Ours;
}

bool SingleInstance::listen() {
    if (FServer) return true;
    FServer = ListenLocal(FName, this, 1024 * 1024, [this](const QByteArray& aBlock) {
        Q_EMIT activated(QString::fromUtf8(aBlock).split(QChar(0)));
    });
    return FServer != nullptr;
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& aArgs, int aTimeoutMs) {
    FWhy.clear();
    // The holder may be ending just now (the name is free again) or still starting (not
    // accepting yet): a few rounds settle either.
    for (int round = 0; round < 10; ++round) {
        if (listen()) return First;
        LocalPeer peer = LocalPeer::None;
        SendLocalBlock(FName, aArgs.join(QChar(0)).toUtf8(), aTimeoutMs, &peer);
        if (peer == LocalPeer::Ours) return HandedOver;
        if (peer == LocalPeer::Foreign) {
            FWhy = QStringLiteral("o nome de instância única \"%1\" pertence a outro usuário")
                       .arg(FName);
            return Unguarded;
        }
        QThread::msleep(50);
    }
    FWhy = QStringLiteral("não foi possível registrar a instância única \"%1\"").arg(FName);
    return Unguarded;
}
