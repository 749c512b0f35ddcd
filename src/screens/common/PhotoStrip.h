// The photo strip and preview of the things and people screens: pictures are decoded at the size
// they are shown, and a strip of many photos decodes them off the window thread.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QString>

class QImage;

// aFile decoded to fit aBox, keeping its proportions and its orientation; the decoder
// scales while reading, so a large camera photo never sits in memory at full size. A null
// image when the file cannot be read.
QImage LoadScaledImage(const QString& aFile, const QSize& aBox);

// A large preview of one picture.
class TPhotoPreview : public QLabel {
    Q_OBJECT
  public:
    explicit TPhotoPreview(QWidget* aParent = nullptr);
    // Shows aFile (empty: nothing).
    void setFile(const QString& aFile);
    const QString& file() const { return FFile; }

  protected:
    void resizeEvent(QResizeEvent* aEvent) override;

  private:
    void render();
    QString FFile;
    QSize FShown;
};

// The strip: one entry per photo, its file (full path) and its caption (the file name).
class TPhotoStrip : public QListWidget {
    Q_OBJECT
  public:
    struct Photo {
        QString file, caption;
        bool operator==(const Photo&) const = default;
    };
    explicit TPhotoStrip(QWidget* aParent = nullptr);

    // Appends entries. Beyond a few, their thumbnails are decoded in the background and
    // appear as they come.
    void addPhotos(const QList<Photo>& aPhotos);
    void addPhoto(const QString& aFile, const QString& aCaption);
    QList<Photo> photos() const;
    // Removes the selected entries, last to first, and returns them in that order.
    QList<Photo> removeSelected();
    void clearPhotos();
    // The preview that shows the entry clicked or selected.
    void setPreview(TPhotoPreview* aPreview);
    // Thumbnails still being decoded.
    int pendingThumbnails() const { return FPending; }
    static QSize thumbnailSize() { return {96, 96}; }

  Q_SIGNALS:
    void photosChanged();

  private:
    void showCurrent();
    QListWidgetItem* itemWithTicket(quint64 aTicket) const;

    TPhotoPreview* FPreview = nullptr;
    quint64 FNextTicket = 1;
    int FPending = 0;
};
