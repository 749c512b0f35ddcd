// One data folder, many writers (the window, quillo-remind, quillo-doc, a sync tool): a lock of
// the folder for a save's read-merge-replace, and what a register remembers of the file it read.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLockFile>
#include <QString>

#include <memory>

namespace quillo {

// Held while a register looks at its file again, merges what another writer put there and
// replaces it; never across a mail sending. One lock file for every writer of the folder; a
// lock left by a dead program is taken over.
class TFolderWriteLock {
  public:
    explicit TFolderWriteLock(const QString& aFolder, int aTimeoutMs = 15000);
    bool locked() const { return FLocked; }
    static QString FileNameOf(const QString& aFolder);

  private:
    std::unique_ptr<QLockFile> FLock;
    bool FLocked = false;
};

// A file as a register last read or wrote it: size, time and a digest of its bytes. Two
// stamps differ when another writer changed the file in between.
struct TFileStamp {
    qint64 size = -1;  // -1: no file
    QDateTime modified;
    QByteArray digest;
    static TFileStamp Of(const QString& aPath);
    bool operator==(const TFileStamp&) const = default;
};

}  // namespace quillo
