#include "SharedFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillo {

QString TFolderWriteLock::FileNameOf(const QString& aFolder) {
    return QDir(aFolder).filePath(QStringLiteral(".quillo-escrita.lock"));
}

TFolderWriteLock::TFolderWriteLock(const QString& aFolder, int aTimeoutMs)
    : FLock(std::make_unique<QLockFile>(FileNameOf(aFolder))) {
    // A save holds it for milliseconds: one older than this was left by a program that died
    // (QLockFile also takes over at once a lock whose process is gone).
    FLock->setStaleLockTime(60000);
    FLocked = FLock->tryLock(aTimeoutMs);
}

TFileStamp TFileStamp::Of(const QString& aPath) {
    TFileStamp stamp;
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly)) return stamp;
    const QFileInfo info(file);
    stamp.size = info.size();
    stamp.modified = info.lastModified();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    stamp.digest = hash.result();
    return stamp;
}

}  // namespace quillo
