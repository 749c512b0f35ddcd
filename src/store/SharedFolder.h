// One data folder, many writers (the window, quillo-remind, quillo-doc, a sync tool): a lock of
// the folder for a save's read-merge-replace, what a register remembers of the file it read,
// and how records changed by two writers since a common reading are merged.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace quillo {

// Held while a register looks at its file again, merges what another writer put there and
// replaces it; never across a mail sending. One lock file for every writer of the folder on this
// computer, in the user's runtime folder; a lock left by a dead program is taken over. Within one
// program it can be taken again by the thread holding it (a loans save writes its collection logs
// under the same lock); another thread waits as another program does.
class TFolderWriteLock {
  public:
    explicit TFolderWriteLock(const QString& aFolder, int aTimeoutMs = 15000);
    ~TFolderWriteLock();
    TFolderWriteLock(const TFolderWriteLock&) = delete;
    TFolderWriteLock& operator=(const TFolderWriteLock&) = delete;
    bool locked() const { return FLocked; }
    // locked(), and when not, a log line that aWhat ("Coisas"), saved to aFile, was not.
    bool lockedForSave(const QString& aWhat, const QString& aFile) const;
    static QString FileNameOf(const QString& aFolder);

    struct Holder;

  private:
    std::shared_ptr<Holder> FHolder;
    bool FLocked = false;
};

// A file as a register last read or wrote it: size, time and a digest of its bytes. Two
// stamps differ when another writer changed the file in between.
struct TFileStamp {
    qint64 size = -1;  // -1: no file; -2: not a regular file
    QDateTime modified;
    QByteArray digest;
    static TFileStamp Of(const QString& aPath);
    bool operator==(const TFileStamp&) const = default;
};

// Record key -> digest of the record's fields, as a register read or wrote them.
using TRecordDigests = QHash<QString, QByteArray>;
QByteArray RecordDigest(const QStringList& aFields);

// What a save does with each record when another writer replaced the file since this one
// read it: what was read (base), what this program holds (ours), what is on disk (theirs).
struct TMergePlan {
    QStringList takeTheirs;  // changed there only, or changed there and taken out here
    QStringList addTheirs;   // new there
    QStringList removeOurs;  // taken out there, unchanged here
    QStringList conflicts;   // changed on both sides, differently: ours stays, theirs is kept
    QStringList keptOurs;    // taken out there, changed here: ours stays
    bool empty() const {
        return takeTheirs.isEmpty() && addTheirs.isEmpty() && removeOurs.isEmpty() &&
               conflicts.isEmpty() && keptOurs.isEmpty();
    }
};
TMergePlan PlanMerge(const TRecordDigests& aBase, const TRecordDigests& aOurs,
                     const TRecordDigests& aTheirs);

}  // namespace quillo
