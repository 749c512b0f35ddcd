/*
 * Puts photo and video files into a shared folder and deletes them again only when no other record
 * uses them. Files are compared by MediaKey, an absolute clean path with links resolved where the
 * file exists, so the same file named two ways matches. CopyMediaInto reuses a folder file with
 * equal bytes before copying under a numbered name. DeleteUnsharedMedia removes only files lying
 * directly in the folder that the MediaUsage built from the other records does not hold.
 */
#include "MediaFiles.h"

#include "People.h"
#include "Things.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillo {

QString MediaKey(const QString& aFile) {
    const QFileInfo info(aFile.trimmed());
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so a missing file still gets an
    // absolute, cleaned path.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool LiesIn(const QString& aFile, const QString& aFolder) {
    if (aFile.trimmed().isEmpty() || aFolder.isEmpty()) return false;
    const QString folder = MediaKey(aFolder);
    const QString file = MediaKey(aFile);
    // Only the file's own parent counts, so a file in a subfolder does not lie in aFolder.
    return QFileInfo(file).absolutePath() == folder;
}

bool SameContents(const QString& aFirst, const QString& aSecond) {
    QFile first(aFirst), second(aSecond);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    // Files of different sizes are told apart without reading them.
    if (first.size() != second.size()) return false;
    constexpr qint64 kPiece = 1 << 16;
    while (!first.atEnd()) {
        const QByteArray a = first.read(kPiece);
        // Reads in 64 KiB pieces; a short or failed read on either side counts as different.
        if (a.isEmpty() || a != second.read(a.size())) return false;
    }
    return second.atEnd();
}

QString NumberedName(const QString& aName, int aN) {
    const QFileInfo info(aName);
    const QString suffix = info.suffix();
    const QString base = info.completeBaseName();
    // A name like ".bashrc" has an empty base, so it gets "-2" at its end instead.
    if (suffix.isEmpty() || base.isEmpty()) return aName + QStringLiteral("-%1").arg(aN);
    return QStringLiteral("%1-%2.%3").arg(base).arg(aN).arg(suffix);
}

MediaCopy CopyMediaInto(const QString& aSource, const QString& aFolder, const QString& aName) {
    MediaCopy result;
    result.path = aSource;
    // A source already in the folder is kept where it is, even when aName differs.
    if (LiesIn(aSource, aFolder)) return result;
    const QFileInfo source(aSource);
    if (!source.isFile()) {
        result.error = QStringLiteral("arquivo não encontrado: %1").arg(aSource);
        return result;
    }
    if (!QDir().mkpath(aFolder)) {
        result.error = QStringLiteral("pasta não pôde ser criada: %1").arg(aFolder);
        return result;
    }
    const QString name = aName.isEmpty() ? source.fileName() : aName;
    const QDir folder(aFolder);
    // Tries name, name-2, name-3 and so on until one is free or holds the same bytes.
    for (int n = 1;; ++n) {
        const QString target = folder.filePath(n == 1 ? name : NumberedName(name, n));
        if (QFileInfo::exists(target)) {
            if (!SameContents(aSource, target)) continue;
            result.path = target;
            result.reused = true;
            return result;
        }
        QFile file(aSource);
        if (!file.copy(target)) {
            // Another program may have taken the name meanwhile: try the next one.
            if (QFileInfo::exists(target)) continue;
            result.error =
                QStringLiteral("cópia para %1 falhou: %2").arg(target, file.errorString());
            return result;
        }
        result.path = target;
        result.copied = true;
        return result;
    }
}

void MediaUsage::add(const QString& aFile) {
    if (!aFile.trimmed().isEmpty()) FKeys.insert(MediaKey(aFile));
}

void MediaUsage::addThings(const TCoisaManager& aThings, const TCoisa* aExcept) {
    for (const auto& thing : aThings.p_coisas()) {
        if (thing.get() == aExcept) continue;
        for (const QString& foto : thing->p_Fotos()) add(foto);
        add(thing->p_Video());
    }
}

void MediaUsage::addPeople(const TPessFile& aPeople, const TPessData* aExcept) {
    for (const auto& person : aPeople.pessoas()) {
        // A photo of "0" is skipped as no photo.
        if (person.get() == aExcept || person->p_Foto() == QLatin1String("0")) continue;
        add(person->p_Foto());
    }
}

bool MediaUsage::uses(const QString& aFile) const {
    return FKeys.contains(MediaKey(aFile));
}

QStringList DeleteUnsharedMedia(const QStringList& aFiles, const QString& aFolder,
                                const MediaUsage& aOthers) {
    QStringList deleted;
    QSet<QString> seen;
    for (const QString& file : aFiles) {
        const QString key = MediaKey(file);
        if (file.trimmed().isEmpty() || seen.contains(key)) continue;
        seen.insert(key);
        // Files outside the folder, and files that another record uses, stay.
        if (!LiesIn(file, aFolder) || aOthers.uses(file)) continue;
        // The link itself, never what a link in the folder points at.
        if (QFile::remove(QDir::cleanPath(QFileInfo(file.trimmed()).absoluteFilePath())))
            deleted << file.trimmed();
    }
    return deleted;
}

}  // namespace quillo
