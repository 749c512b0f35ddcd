/*
 * Names, finds free names for, and writes the capture window's photos. PhotoFileName builds one
 * name from a base and a counter. FreePhotoPath tries the counters in order inside a folder, and
 * WriteJpeg saves an image through QSaveFile so the target appears only when complete.
 */
#include "PhotoFiles.h"

#include "Routines.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

namespace quillo {

QString PhotoFileName(const QString& aBase, int aCounter) {
    QString base = aBase;
    base.replace(u' ', u'_');
    return SafeFileName(base) + QStringLiteral("00") + QString::number(aCounter) +
           QStringLiteral(".jpg");
}

QString FreePhotoPath(const QString& aFolder, const QString& aBase) {
    const QDir folder(aFolder);
    for (int counter = 0; counter <= kLastPhotoCounter; ++counter) {
        const QString path = folder.filePath(PhotoFileName(aBase, counter));
        // The first counter whose file is missing wins, so gaps are reused. For example, with
        // …000.jpg and …001.jpg present, the result ends in 002.jpg.
        if (!QFileInfo::exists(path)) return path;
    }
    return {};
}

bool WriteJpeg(const QImage& aImage, const QString& aPath, QString* aError) {
    const auto fail = [aError](const QString& aWhy) {
        if (aError) *aError = aWhy;
        return false;
    };
    if (aImage.isNull()) return fail(QStringLiteral("imagem vazia"));
    QSaveFile out(aPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(out.errorString());
    if (!aImage.save(&out, "JPG")) {
        // Dropping the temporary file means the target is never replaced by a partial JPEG.
        out.cancelWriting();
        // With no I/O error recorded, the encoder itself failed, so a fixed reason is given.
        return fail(out.error() != QFileDevice::NoError ? out.errorString()
                                                        : QStringLiteral("falha ao gerar o JPEG"));
    }
    if (!out.commit()) return fail(out.errorString());
    return true;
}

}  // namespace quillo
