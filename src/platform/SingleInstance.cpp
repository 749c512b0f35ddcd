#include "SingleInstance.h"

#include "LocalSockets.h"

#include <QDir>
#include <QLocalServer>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

using quillo::ListenLocal;
using quillo::SendLocalBlock;

namespace {

QString GuardName(const QString& aKey) {
    const QString name = aKey + QStringLiteral("-%1").arg(getuid());
    // In the user's runtime folder, which Qt only gives when it is the user's own with mode
    // 0700: no other user (or session with a runtime folder of its own) can take or reach it.
    // A name in the shared temporary folder was there for anyone to hold first.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

}  // namespace

SingleInstance::SingleInstance(const QString& aKey, QObject* aParent)
    : QObject(aParent), FName(GuardName(aKey)) {}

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
