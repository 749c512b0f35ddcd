// The photos and videos of things and people in the photo folder: copied in without ever making a
// record point at another's picture, deleted only when no other record uses them.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class TCoisa;
class TCoisaManager;
class TPessData;
class TPessFile;

namespace quillo {

// The path a file is compared by: absolute and clean, symbolic links resolved when the
// file exists.
QString MediaKey(const QString& aFile);
// Whether aFile lies directly in aFolder.
bool LiesIn(const QString& aFile, const QString& aFolder);
// Whether both files exist and hold the same bytes.
bool SameContents(const QString& aFirst, const QString& aSecond);
// "name.jpg" with n = 2 gives "name-2.jpg"; a name without an extension gets "-2" at its end.
QString NumberedName(const QString& aName, int aN);

struct MediaCopy {
    QString path;         // what the record keeps
    bool copied = false;  // a new file was written into the folder
    bool reused = false;  // a file of the folder with the same bytes was taken
    QString error;        // why the file could not be put into the folder
};

// Puts aSource into aFolder under aName (its own file name when empty) and says which path
// the record keeps:
// - a file already in aFolder is kept where it is, nothing is copied;
// - a free name: the file is copied there;
// - a file of that name with the same bytes: that file is used;
// - a file of that name with other bytes: the next of "name-2.ext", "name-3.ext"... that is
//   free (copied) or holds the same bytes (used).
// A source that cannot be read or copied keeps its own path, with the reason in error.
MediaCopy CopyMediaInto(const QString& aSource, const QString& aFolder, const QString& aName = {});

// The media files records use, to tell whether a file is still needed.
class MediaUsage {
  public:
    void add(const QString& aFile);
    // The photos and the video of every thing but aExcept (none when null).
    void addThings(const TCoisaManager& aThings, const TCoisa* aExcept = nullptr);
    // The photo of every person but aExcept.
    void addPeople(const TPessFile& aPeople, const TPessData* aExcept = nullptr);
    bool uses(const QString& aFile) const;

  private:
    QSet<QString> FKeys;
};

// Deletes those of aFiles that lie in aFolder and that aOthers does not use; a file listed
// twice is deleted once. Returns the files deleted.
QStringList DeleteUnsharedMedia(const QStringList& aFiles, const QString& aFolder,
                                const MediaUsage& aOthers);

}  // namespace quillo
