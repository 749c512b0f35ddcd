#include "SingleInstance.h"

#include "LocalSockets.h"

#include <unistd.h>

SingleInstance::SingleInstance(const QString& aKey, QObject* aParent)
    : QObject(aParent), FName(aKey + QStringLiteral("-%1").arg(getuid())) {}

bool SingleInstance::handOver(const QStringList& aArgs, int aTimeoutMs) {
    // Another copy answered: this one ends, even if the arguments did not all get through.
    bool connected = false;
    SendLocalBlock(FName, aArgs.join(QChar(0)).toUtf8(), aTimeoutMs, &connected);
    return connected;
}

bool SingleInstance::listen() {
    FServer = ListenLocal(FName, this, 1024 * 1024, [this](const QByteArray& aBlock) {
        Q_EMIT activated(QString::fromUtf8(aBlock).split(QChar(0)));
    });
    return FServer != nullptr;
}
