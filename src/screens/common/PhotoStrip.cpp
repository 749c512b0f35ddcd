/*
 * Decodes pictures at their shown size and shows them as a thumbnail strip with a large preview.
 * LoadScaledImage reads the picture's size from its header and asks the reader to shrink it while
 * decoding, with a smooth scale as a last step. TPhotoPreview reloads its file whenever its
 * content size changes. TPhotoStrip stores each photo's path and a ticket in item data. Small
 * batches are decoded at once; larger ones get a background job per photo, and each job finds its
 * item by ticket when done. The strip points its preview at the current item.
 */
#include "PhotoStrip.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStyle>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr int kFileRole = Qt::UserRole;
constexpr int kTicketRole = Qt::UserRole + 1;
// Up to this many new entries are decoded at once, on the spot.
constexpr int kDecodedInPlace = 3;
}  // namespace

QImage LoadScaledImage(const QString& aFile, const QSize& aBox) {
    QImageReader reader(aFile);
    reader.setAutoTransform(true);
    // The size comes from the header without decoding; when it is unknown, no scaling is requested
    // while reading.
    QSize size = reader.size();
    if (size.isValid() && aBox.isValid()) {
        // Orientation turns the picture after decoding: fit the turned box.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
        const QSize fitted = size.scaled(aBox, Qt::KeepAspectRatio);
        // Only shrinks; a picture already inside the box is decoded at its own size.
        if (fitted.width() < size.width()) {
            QSize decoded = fitted;
            // The scaled size applies before the turn, so 72x96 is decoded as 96x72 and turns into
            // 72x96.
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                decoded.transpose();
            // expandedTo 1x1 keeps a very thin picture from being given a zero width or height.
            reader.setScaledSize(decoded.expandedTo({1, 1}));
        }
    }
    QImage image = reader.read();
    // A picture still larger than the box, for example when the header gave no size, is scaled
    // down smoothly; smaller ones are never enlarged.
    if (!image.isNull() && aBox.isValid() &&
        (image.width() > aBox.width() || image.height() > aBox.height()))
        image = image.scaled(aBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

TPhotoPreview::TPhotoPreview(QWidget* aParent) : QLabel(aParent) {
    setAlignment(Qt::AlignCenter);
    setMinimumSize(160, 120);
    // The Ignored policy keeps the pixmap's size from driving the layout; render fits the picture
    // to whatever size the layout gives.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setFrameShape(QFrame::StyledPanel);
}

void TPhotoPreview::setFile(const QString& aFile) {
    FFile = aFile;
    // Clearing FShown makes render reload even when the size is unchanged.
    FShown = {};
    render();
}

void TPhotoPreview::resizeEvent(QResizeEvent* aEvent) {
    QLabel::resizeEvent(aEvent);
    render();
}

void TPhotoPreview::render() {
    if (FFile.isEmpty()) {
        clear();
        setToolTip({});
        return;
    }
    const QSize box = contentsRect().size();
    // An unchanged content size skips the decode, so resize events that keep the size cost
    // nothing.
    if (box == FShown) return;
    FShown = box;
    const QImage image = LoadScaledImage(FFile, box);
    if (image.isNull()) {
        setText(QStringLiteral("Foto não encontrada"));
    } else {
        setPixmap(QPixmap::fromImage(image));
    }
    setToolTip(FFile);
}

TPhotoStrip::TPhotoStrip(QWidget* aParent) : QListWidget(aParent) {
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setIconSize(thumbnailSize());
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Fixed height: the thumbnail height plus 56 pixels.
    setFixedHeight(thumbnailSize().height() + 56);
    connect(this, &QListWidget::currentItemChanged, this, &TPhotoStrip::showCurrent);
    connect(this, &QListWidget::itemClicked, this, &TPhotoStrip::showCurrent);
}

void TPhotoStrip::addPhoto(const QString& aFile, const QString& aCaption) {
    addPhotos({{aFile, aCaption}});
}

void TPhotoStrip::addPhotos(const QList<Photo>& aPhotos) {
    // The whole batch goes one way: 3 photos decode here, while 4 all go to the background.
    const bool inBackground = aPhotos.size() > kDecodedInPlace;
    const QIcon waiting = style()->standardIcon(QStyle::SP_FileIcon);
    for (const Photo& photo : aPhotos) {
        auto* item = new QListWidgetItem(photo.caption, this);
        item->setData(kFileRole, photo.file);
        item->setToolTip(photo.file);
        // Tickets grow and never repeat within the strip, unlike rows, which shift as entries are
        // removed.
        const quint64 ticket = FNextTicket++;
        item->setData(kTicketRole, ticket);
        if (!inBackground) {
            const QImage thumb = LoadScaledImage(photo.file, thumbnailSize());
            // A failed decode keeps the generic file icon.
            item->setIcon(thumb.isNull() ? waiting : QIcon(QPixmap::fromImage(thumb)));
            continue;
        }
        item->setIcon(waiting);
        ++FPending;
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, ticket] {
            --FPending;
            const QImage thumb = watcher->result();
            // The item may have been removed or the strip cleared in the meantime: the result is
            // then dropped, and a null image leaves the file icon.
            if (QListWidgetItem* done = itemWithTicket(ticket); done && !thumb.isNull())
                done->setIcon(QIcon(QPixmap::fromImage(thumb)));
            // deleteLater is used because this runs inside the watcher's own signal.
            watcher->deleteLater();
        });
        // The watcher is connected before setFuture, so a job that ends at once still reports.
        watcher->setFuture(QtConcurrent::run(LoadScaledImage, photo.file, thumbnailSize()));
    }
    Q_EMIT photosChanged();
}

QListWidgetItem* TPhotoStrip::itemWithTicket(quint64 aTicket) const {
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kTicketRole).toULongLong() == aTicket) return item(i);
    return nullptr;
}

QList<TPhotoStrip::Photo> TPhotoStrip::photos() const {
    QList<Photo> out;
    for (int i = 0; i < count(); ++i)
        out.append({item(i)->data(kFileRole).toString(), item(i)->text()});
    return out;
}

QList<TPhotoStrip::Photo> TPhotoStrip::removeSelected() {
    QList<Photo> removed;
    // Going from the last row to the first, takeItem never shifts the rows still to visit.
    for (int i = count() - 1; i >= 0; --i) {
        if (!item(i)->isSelected()) continue;
        QListWidgetItem* gone = takeItem(i);
        removed.append({gone->data(kFileRole).toString(), gone->text()});
        delete gone;
    }
    if (!removed.isEmpty()) {
        // The preview follows the new current item, or empties when none is left.
        showCurrent();
        Q_EMIT photosChanged();
    }
    return removed;
}

void TPhotoStrip::clearPhotos() {
    clear();
    if (FPreview) FPreview->setFile({});
    Q_EMIT photosChanged();
}

void TPhotoStrip::setPreview(TPhotoPreview* aPreview) {
    FPreview = aPreview;
    // Shows the current item at once, without waiting for the next change.
    showCurrent();
}

void TPhotoStrip::showCurrent() {
    if (!FPreview) return;
    QListWidgetItem* shown = currentItem();
    FPreview->setFile(shown ? shown->data(kFileRole).toString() : QString());
}
