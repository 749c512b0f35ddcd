// TfrmPlayer, the Reelbox player window: video surface, transport bar, volume, and a playlist that
// takes files dropped from the desktop.
#pragma once

#include <QListWidget>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;
class TssVolumeController;
class VlcPlayer;

// The playlist: a list of file paths that accepts files dropped from the desktop.
class TPlaylist : public QListWidget {
    Q_OBJECT
  public:
    explicit TPlaylist(QWidget* aParent = nullptr);
    void appendPath(const QString& aPath);

  Q_SIGNALS:
    void filesDropped();

  protected:
    void dragEnterEvent(QDragEnterEvent* aEvent) override;
    void dragMoveEvent(QDragMoveEvent* aEvent) override;
    void dropEvent(QDropEvent* aEvent) override;
};

class TfrmPlayer : public QWidget {
    Q_OBJECT
  public:
    // aVlcArgs go to libVLC (tests pass dummy outputs); aVolume may be null (no mixer).
    TfrmPlayer(const QStringList& aVlcArgs, std::unique_ptr<TssVolumeController> aVolume,
               QWidget* aParent = nullptr);
    ~TfrmPlayer() override;

    static const QString& Caption();

    const QString& p_MyParam() const { return FMyParam; }
    // Writing the current file also lists it.
    void set_p_MyParam(const QString& aPath);
    // Adds the regular files among aPaths to the playlist, in order; the others are skipped.
    // How many were added.
    int AddFiles(const QStringList& aPaths);
    int index() const { return FIndex; }

    VlcPlayer* player() const { return FPlayer.get(); }
    TPlaylist* playlist() const { return FPlaylist; }
    QSlider* positionBar() const { return FPositionBar; }
    QLabel* startLabel() const { return FStartLabel; }
    QLabel* positionLabel() const { return FPositionLabel; }
    QLabel* lengthLabel() const { return FLengthLabel; }
    QLabel* statusLine() const { return FStatus; }
    QPushButton* previousButton() const { return FPrevious; }
    QPushButton* nextButton() const { return FNext; }
    QWidget* videoSurface() const { return FVideo; }
    QString playingPath() const { return FPlayingPath; }

  public Q_SLOTS:
    void Play();
    void Pause();
    void Stop();
    void Anterior();
    void Proxima();

  protected:
    void showEvent(QShowEvent* aEvent) override;

  private:
    void playEntry(int aIndex);
    bool playFile(const QString& aPath);
    void onDoubleClick();
    void onDropped();

    QString FMyParam;
    int FIndex = -1;
    QString FPlayingPath;
    std::unique_ptr<VlcPlayer> FPlayer;
    std::unique_ptr<TssVolumeController> FVolume;
    QTabWidget* FPages = nullptr;
    QWidget* FVideo = nullptr;
    QSlider* FPositionBar = nullptr;
    QLabel *FStartLabel = nullptr, *FPositionLabel = nullptr, *FLengthLabel = nullptr,
           *FStatus = nullptr;
    QPushButton *FPrevious = nullptr, *FPlay = nullptr, *FPause = nullptr, *FStop = nullptr,
                *FNext = nullptr;
    QSlider* FVolumeBar = nullptr;
    TPlaylist* FPlaylist = nullptr;
};
