/*
 * Wraps one libVLC instance and media player: the constructor builds the argument list, creates
 * both and attaches one static callback to four player events. That callback runs on libVLC's
 * thread and only queues lambdas onto this object's thread, where the signals are emitted. play
 * sets FPath and resets FSawLength; the queued lambdas read them, so a file that ends before any
 * positive length is reported as a playback error. Every method checks FPlayer, so after a failed
 * start the object does nothing and startError says why. The destructor detaches the callback
 * before stopping and releasing.
 */
#include "VlcPlayer.h"

#include <QFile>
#include <QMetaObject>

#include <vlc/vlc.h>

#include <vector>

VlcPlayer::VlcPlayer(const QStringList& aExtraArgs, QObject* aParent) : QObject(aParent) {
    // A player of local files: nothing is looked up on the network.
    QList<QByteArray> owned = {"--intf=dummy", "--no-video-title-show", "--quiet",
                               "--no-metadata-network-access"};
    // Extra arguments follow the fixed ones; any starting with "--vout" sets FOwnVideoOutput,
    // which makes setWindow do nothing.
    for (const QString& a : aExtraArgs) {
        owned << a.toUtf8();
        // Embedding in a window would override a chosen video output (tests pick a dummy).
        if (a.startsWith(QLatin1StringView("--vout"))) FOwnVideoOutput = true;
    }
    // The pointers point into the QByteArrays held by owned, which live until the constructor
    // returns, past libvlc_new.
    std::vector<const char*> argv;
    for (const QByteArray& a : owned) argv.push_back(a.constData());
    FInstance = libvlc_new(int(argv.size()), argv.data());
    // A failed start leaves FPlayer null, so every later call is a no-op returning false, 0 or
    // nothing.
    if (!FInstance) {
        FStartError =
            QStringLiteral("Não foi possível iniciar o libVLC (plugins não encontrados?)");
        return;
    }
    FPlayer = libvlc_media_player_new(FInstance);
    if (!FPlayer) {
        FStartError = QStringLiteral("Não foi possível criar o reprodutor do libVLC");
        return;
    }
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(FPlayer);
    // The same this goes with each event as user data; onEvent casts it back.
    for (libvlc_event_type_t type :
         {libvlc_MediaPlayerLengthChanged, libvlc_MediaPlayerTimeChanged,
          libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerEndReached})
        libvlc_event_attach(events, type, &VlcPlayer::onEvent, this);
}

VlcPlayer::~VlcPlayer() {
    if (FPlayer) {
        libvlc_event_manager_t* events = libvlc_media_player_event_manager(FPlayer);
        // Detaching first means the stop below raises no further callbacks for an object being
        // destroyed.
        for (libvlc_event_type_t type :
             {libvlc_MediaPlayerLengthChanged, libvlc_MediaPlayerTimeChanged,
              libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerEndReached})
            libvlc_event_detach(events, type, &VlcPlayer::onEvent, this);
        libvlc_media_player_stop(FPlayer);
        libvlc_media_player_release(FPlayer);
    }
    if (FInstance) libvlc_release(FInstance);
}

void VlcPlayer::onEvent(const libvlc_event_t* aEvent, void* aSelf) {
    // libVLC's thread: never call back into libVLC here, only hand the news over.
    auto* self = static_cast<VlcPlayer*>(aSelf);
    switch (aEvent->type) {
        case libvlc_MediaPlayerLengthChanged: {
            // The value is copied out because the event struct is only valid during the callback.
            const qint64 ms = aEvent->u.media_player_length_changed.new_length;
            QMetaObject::invokeMethod(
                self,
                [self, ms] {
                    // Any positive length marks the current file as playable for the end-of-media
                    // check.
                    if (ms > 0) self->FSawLength = true;
                    Q_EMIT self->lengthChanged(ms);
                },
                Qt::QueuedConnection);
            break;
        }
        case libvlc_MediaPlayerTimeChanged: {
            const qint64 ms = aEvent->u.media_player_time_changed.new_time;
            QMetaObject::invokeMethod(
                self, [self, ms] { Q_EMIT self->positionChanged(ms); }, Qt::QueuedConnection);
            break;
        }
        case libvlc_MediaPlayerEncounteredError:
            QMetaObject::invokeMethod(
                self, [self] { Q_EMIT self->playbackError(self->FPath); }, Qt::QueuedConnection);
            break;
        case libvlc_MediaPlayerEndReached:
            QMetaObject::invokeMethod(
                self,
                [self] {
                    // A file libVLC opens but finds nothing to play in ends at once.
                    if (!self->FSawLength) Q_EMIT self->playbackError(self->FPath);
                    Q_EMIT self->endReached();
                },
                Qt::QueuedConnection);
            break;
        default:
            break;
    }
}

void VlcPlayer::setWindow(quintptr aWindowId) {
    // X11 window ids fit in 32 bits, which is the type libvlc_media_player_set_xwindow takes.
    if (FPlayer && !FOwnVideoOutput) libvlc_media_player_set_xwindow(FPlayer, uint32_t(aWindowId));
}

bool VlcPlayer::play(const QString& aPath) {
    if (!FPlayer) return false;
    // QFile::encodeName gives the path in the local file-system encoding; on a null media FPath
    // and FSawLength stay as they were.
    libvlc_media_t* media = libvlc_media_new_path(FInstance, QFile::encodeName(aPath).constData());
    if (!media) return false;
    FPath = aPath;
    // Reset so that an end reached before any length for this file counts as an error.
    FSawLength = false;
    libvlc_media_player_set_media(FPlayer, media);
    // The player holds its own reference to the media, so this reference is released at once.
    libvlc_media_release(media);
    // A zero result only means playback was started; later failures arrive as playbackError.
    return libvlc_media_player_play(FPlayer) == 0;
}

void VlcPlayer::pause() {
    if (FPlayer) libvlc_media_player_set_pause(FPlayer, 1);
}

void VlcPlayer::resume() {
    if (FPlayer) libvlc_media_player_set_pause(FPlayer, 0);
}

bool VlcPlayer::isPaused() const {
    return FPlayer && libvlc_media_player_get_state(FPlayer) == libvlc_Paused;
}

bool VlcPlayer::isPlaying() const {
    return FPlayer && libvlc_media_player_get_state(FPlayer) == libvlc_Playing;
}

void VlcPlayer::stop() {
    if (FPlayer) libvlc_media_player_stop(FPlayer);
}

qint64 VlcPlayer::length() const {
    // Without a player both length and position are 0; otherwise libVLC's value is returned
    // unchanged.
    return FPlayer ? libvlc_media_player_get_length(FPlayer) : 0;
}

qint64 VlcPlayer::position() const {
    return FPlayer ? libvlc_media_player_get_time(FPlayer) : 0;
}

QString VlcPlayer::TimeText(qint64 aMilliseconds) {
    // Negative times show as zero; 3725000 ms gives s = 3725 and "01:02:05". Hours are not
    // wrapped, and 2 is only a minimum width.
    const qint64 s = qMax<qint64>(0, aMilliseconds) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QChar(u'0'))
        .arg((s / 60) % 60, 2, 10, QChar(u'0'))
        .arg(s % 60, 2, 10, QChar(u'0'));
}
