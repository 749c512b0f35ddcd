// VlcPlayer, what Reelbox asks of libVLC: play a file in a window, pause and resume, stop, and the
// length and position in milliseconds with their changes.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_event_t;

// libVLC reports on its own threads; every report is handed to this object's thread as a queued
// signal.
class VlcPlayer : public QObject {
    Q_OBJECT
  public:
    // aExtraArgs are handed to libVLC (tests use dummy outputs).
    explicit VlcPlayer(const QStringList& aExtraArgs = {}, QObject* aParent = nullptr);
    ~VlcPlayer() override;

    // Empty when libVLC started; otherwise one line that says why it did not.
    const QString& startError() const { return FStartError; }
    bool isReady() const { return FPlayer != nullptr; }

    void setWindow(quintptr aWindowId);
    bool play(const QString& aPath);
    void pause();
    void resume();
    bool isPaused() const;
    bool isPlaying() const;
    void stop();
    qint64 length() const;
    qint64 position() const;

    // "hh:mm:ss"
    static QString TimeText(qint64 aMilliseconds);

  Q_SIGNALS:
    void lengthChanged(qint64 aMilliseconds);
    void positionChanged(qint64 aMilliseconds);
    void playbackError(const QString& aPath);
    void endReached();

  private:
    static void onEvent(const libvlc_event_t* aEvent, void* aSelf);

    libvlc_instance_t* FInstance = nullptr;
    libvlc_media_player_t* FPlayer = nullptr;
    QString FStartError;
    QString FPath;
    bool FOwnVideoOutput = false;
    bool FSawLength = false;
};
