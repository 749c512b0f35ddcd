/*
 * Tests the photo strip and its preview. LoadScaledImage decodes a picture to fit a box, keeping
 * its proportions, never enlarging it and returning a null image for a missing file. addPhotos
 * returns before the thumbnails exist, and pendingThumbnails counts down as decoding ends while
 * the event loop runs. Selecting a row shows that photo in the preview. removeSelected hands back
 * what it took, last row first, and clearPhotos also empties the preview.
 */
#include "PhotoStrip.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {
// Writes a solid-colour picture whose format QImage::save picks from the name's extension, and
// returns its path for the strip.
QString MakePicture(const QString& aFolder, const QString& aName, QSize aSize, QColor aColor) {
    QImage image(aSize, QImage::Format_RGB32);
    image.fill(aColor);
    const QString file = QDir(aFolder).filePath(aName);
    EXPECT_TRUE(image.save(file)) << file.toStdString();
    return file;
}
// Keeps the event loop running in 20 ms slices until no thumbnail is pending, giving up silently
// after 20 s; the caller checks the count.
void WaitForThumbnails(const TPhotoStrip& aStrip) {
    QElapsedTimer t;
    t.start();
    while (aStrip.pendingThumbnails() > 0 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
}  // namespace

TEST(PhotoStrip, PicturesAreDecodedAtTheSizeTheyAreShown) {
    QTemporaryDir dir;
    const QString big = MakePicture(dir.path(), "grande.jpg", {3000, 2000}, Qt::red);
    const QImage thumb = LoadScaledImage(big, {96, 96});
    // 3000x2000 into a 96 box: the width limits, and 2000*96/3000 gives a height of 64.
    EXPECT_EQ(thumb.size(), QSize(96, 64));
    const QImage preview = LoadScaledImage(big, {400, 400});
    // 2000*400/3000 is 266.67, and the expected height drops the fraction: 266.
    EXPECT_EQ(preview.size(), QSize(400, 266));
    const QString small = MakePicture(dir.path(), "pequena.png", {40, 30}, Qt::blue);
    EXPECT_EQ(LoadScaledImage(small, {96, 96}).size(), QSize(40, 30));  // never enlarged
    EXPECT_TRUE(LoadScaledImage(dir.filePath("nada.jpg"), {96, 96}).isNull());
}

TEST(PhotoStrip, ManyPhotosAreDecodedOffTheWindowThread) {
    QTemporaryDir dir;
    QList<TPhotoStrip::Photo> photos;
    // Thirty 1600x1200 pictures with hues 12 apart, so each one is distinct.
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("camera-%1.jpg").arg(i);
        photos.append(
            {MakePicture(dir.path(), name, {1600, 1200}, QColor::fromHsv(i * 12, 200, 200)), name});
    }
    TPhotoStrip strip;
    TPhotoPreview preview;
    strip.setPreview(&preview);
    strip.addPhotos(photos);
    // The call came back before the pictures were decoded: the window thread goes on.
    EXPECT_EQ(strip.count(), 30);
    EXPECT_GT(strip.pendingThumbnails(), 0);
    WaitForThumbnails(strip);
    EXPECT_EQ(strip.pendingThumbnails(), 0);
    EXPECT_EQ(strip.photos(), photos);
    for (int i = 0; i < strip.count(); ++i)
        EXPECT_EQ(strip.item(i)->icon().availableSizes().value(0), QSize(96, 72)) << i;
    // Making row 4 current sends that photo's file to the preview, which then holds a decoded
    // pixmap.
    strip.setCurrentRow(4);
    EXPECT_EQ(preview.file(), photos[4].file);
    EXPECT_FALSE(preview.pixmap().isNull());
}

TEST(PhotoStrip, RemovingTakesTheSelectedEntriesLastToFirst) {
    QTemporaryDir dir;
    TPhotoStrip strip;
    TPhotoPreview preview;
    strip.setPreview(&preview);
    for (const char* name : {"a.png", "b.png", "c.png"})
        strip.addPhoto(MakePicture(dir.path(), name, {20, 20}, Qt::green), name);
    // Rows 0 and 2 are selected; taking the last first means removing "c" cannot shift "a"'s row,
    // so the result lists c, then a.
    strip.item(0)->setSelected(true);
    strip.item(2)->setSelected(true);
    const QList<TPhotoStrip::Photo> removed = strip.removeSelected();
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed[0].caption, "c.png");
    EXPECT_EQ(removed[1].caption, "a.png");
    ASSERT_EQ(strip.photos().size(), 1);
    EXPECT_EQ(strip.photos()[0].caption, "b.png");
    strip.clearPhotos();
    EXPECT_EQ(strip.count(), 0);
    // Clearing the strip also clears the file shown in the preview.
    EXPECT_TRUE(preview.file().isEmpty());
}
