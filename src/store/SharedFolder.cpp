#include "SharedFolder.h"

#include "Exceptions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

namespace quillo {

// The lock of one folder as this program holds it: the lock file, the thread holding it and
// how many times that thread took it.
struct TFolderWriteLock::Holder {
    explicit Holder(const QString& aFile) : file(aFile) {
        // A save holds it for milliseconds: one older than this was left by a program that
        // died (QLockFile also takes over at once a lock whose process is gone).
        file.setStaleLockTime(60000);
    }
    QLockFile file;
    Qt::HANDLE thread = nullptr;
    int depth = 0;
};

namespace {
std::mutex gHoldersMutex;
std::condition_variable gReleased;
std::map<QString, std::weak_ptr<TFolderWriteLock::Holder>> gHolders;
}  // namespace

QString TFolderWriteLock::FileNameOf(const QString& aFolder) {
    // Beside the user's other runtime files, not in the folder: a sync tool would carry it to
    // the other computer, whose writers would then wait for a program that is not theirs.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !QDir(runtime).exists())
        return QDir(aFolder).filePath(QStringLiteral(".quillo-escrita.lock"));
    const QByteArray folder = QDir::cleanPath(QDir(aFolder).absolutePath()).toUtf8();
    return QDir(runtime).filePath(
        QStringLiteral("quillo-escrita-%1.lock")
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16))));
}

TFolderWriteLock::TFolderWriteLock(const QString& aFolder, int aTimeoutMs) {
    const QString name = QDir::cleanPath(QDir(aFolder).absolutePath());
    const Qt::HANDLE self = QThread::currentThreadId();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    std::unique_lock guard(gHoldersMutex);
    std::shared_ptr<Holder> holder = gHolders[name].lock();
    if (!holder) {
        holder = std::make_shared<Holder>(FileNameOf(aFolder));
        gHolders[name] = holder;
    }
    FHolder = holder;
    if (holder->thread == self) {
        ++holder->depth;
        FLocked = true;
        return;
    }
    if (!gReleased.wait_until(guard, deadline, [&] { return holder->depth == 0; })) return;
    holder->thread = self;
    holder->depth = 1;
    guard.unlock();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const bool taken = holder->file.tryLock(std::max<int>(0, int(left.count())));
    guard.lock();
    if (taken) {
        FLocked = true;
        return;
    }
    holder->thread = nullptr;
    holder->depth = 0;
    gReleased.notify_all();
}

bool TFolderWriteLock::lockedForSave(const QString& aWhat, const QString& aFile) const {
    if (!FLocked)
        ExceptionHandler().set_iLogString(
            QStringLiteral("%1 %2: não gravado; outro programa não largou a pasta de dados (%3)")
                .arg(aWhat, aFile, FHolder->file.fileName()));
    return FLocked;
}

TFolderWriteLock::~TFolderWriteLock() {
    if (!FLocked) return;
    std::lock_guard guard(gHoldersMutex);
    if (--FHolder->depth > 0) return;
    FHolder->file.unlock();
    FHolder->thread = nullptr;
    gReleased.notify_all();
}

TFileStamp TFileStamp::Of(const QString& aPath) {
    TFileStamp stamp;
    const QFileInfo info(aPath);
    // A pipe or a device in a register's place is never read here: it could block or never end.
    if (!info.isFile()) {
        if (info.exists()) stamp.size = -2;
        return stamp;
    }
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly)) return stamp;
    stamp.size = info.size();
    stamp.modified = info.lastModified();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    stamp.digest = hash.result();
    return stamp;
}

QByteArray RecordDigest(const QStringList& aFields) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& field : aFields) {
        // The length first: ("ab", "c") and ("a", "bc") are different records.
        const qsizetype size = field.size();
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(field.constData()),
                                    field.size() * qsizetype(sizeof(QChar))));
    }
    return hash.result();
}

TMergePlan PlanMerge(const TRecordDigests& aBase, const TRecordDigests& aOurs,
                     const TRecordDigests& aTheirs) {
    TMergePlan plan;
    for (auto t = aTheirs.cbegin(); t != aTheirs.cend(); ++t) {
        const QString& key = t.key();
        const auto b = aBase.constFind(key);
        const auto o = aOurs.constFind(key);
        const bool wasRead = b != aBase.cend();
        if (wasRead && b.value() == t.value()) continue;  // unchanged there
        if (o == aOurs.cend()) {
            // New there, or changed there and taken out here: nothing of theirs is lost.
            (wasRead ? plan.takeTheirs : plan.addTheirs) << key;
        } else if (o.value() == t.value()) {
            continue;  // the same change on both sides
        } else if (wasRead && o.value() == b.value()) {
            plan.takeTheirs << key;
        } else {
            plan.conflicts << key;
        }
    }
    for (auto b = aBase.cbegin(); b != aBase.cend(); ++b) {
        if (aTheirs.contains(b.key())) continue;
        const auto o = aOurs.constFind(b.key());
        if (o == aOurs.cend()) continue;  // taken out on both sides
        (o.value() == b.value() ? plan.removeOurs : plan.keptOurs) << b.key();
    }
    for (QStringList* list :
         {&plan.takeTheirs, &plan.addTheirs, &plan.removeOurs, &plan.conflicts, &plan.keptOurs})
        list->sort();
    return plan;
}

}  // namespace quillo
