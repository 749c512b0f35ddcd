// The names and the writing of the photos the capture window takes.
#pragma once

#include <QString>

class QImage;

namespace quillo {

// The highest counter a photo name takes; beyond it the base name has no free name left.
constexpr int kLastPhotoCounter = 100;

// The file name of photo aCounter of aBase: the base with its blanks as "_", then "00", the
// counter in decimal and ".jpg" (0 gives "…000.jpg", 10 gives "…0010.jpg"). A base with
// characters a file name cannot hold is made safe the program's usual way.
QString PhotoFileName(const QString& aBase, int aCounter);
// The path in aFolder of the first photo name of aBase, counters 0 to 100, whose file does not
// exist; empty when all are taken.
QString FreePhotoPath(const QString& aFolder, const QString& aBase);
// Writes aImage as a JPEG file at aPath, through a temporary file of the same folder renamed
// once it is whole: a crash or a full disk leaves no half photo. False with the reason in
// aError.
bool WriteJpeg(const QImage& aImage, const QString& aPath, QString* aError = nullptr);

}  // namespace quillo
