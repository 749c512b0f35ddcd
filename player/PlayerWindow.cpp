/*
 * Builds a player window with a tabbed video page (video surface, position slider, time labels,
 * transport buttons, volume slider, status line) beside a playlist in a splitter. The buttons call
 * slots that drive the owned VlcPlayer, and its queued signals update the slider, labels and
 * status line. FMyParam (the current file) and FIndex (its playlist row) are shared by Play,
 * playEntry and onDoubleClick. The native window of the video surface is handed to the player on
 * show and again before each play. Previous and Next stay disabled until a drop leaves at least
 * two entries in the list.
 */
#include "PlayerWindow.h"

#include "ScreenFit.h"
#include "VlcPlayer.h"
#include "VolumeController.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using quillo::FitToScreen;

// Drop-only keeps items from being dragged around inside the list; extended selection allows
// several rows, but onDoubleClick plays only the first selected one.
TPlaylist::TPlaylist(QWidget* aParent) : QListWidget(aParent) {
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TPlaylist::appendPath(const QString& aPath) {
    auto* item = new QListWidgetItem(aPath, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);  // the check marks carry no meaning
}

void TPlaylist::dragEnterEvent(QDragEnterEvent* aEvent) {
    if (aEvent->mimeData()->hasUrls()) aEvent->acceptProposedAction();
}

void TPlaylist::dragMoveEvent(QDragMoveEvent* aEvent) {
    // Accepting on move as well as on enter keeps the drop allowed while the pointer travels over
    // the items.
    if (aEvent->mimeData()->hasUrls()) aEvent->acceptProposedAction();
}

void TPlaylist::dropEvent(QDropEvent* aEvent) {
    if (!aEvent->mimeData()->hasUrls()) return;
    // Local URLs become file paths; any other URL is listed as its URL text, which playFile's
    // isFile check then refuses. Unlike AddFiles, nothing here skips directories or missing files.
    for (const QUrl& url : aEvent->mimeData()->urls())
        appendPath(url.isLocalFile() ? url.toLocalFile() : url.toString());
    aEvent->acceptProposedAction();
    // filesDropped reaches onDropped, which is the only place the Previous and Next buttons get
    // enabled.
    Q_EMIT filesDropped();
}

const QString& TfrmPlayer::Caption() {
    static const QString caption = QStringLiteral("Tervia System BR - Basic player");
    return caption;
}

TfrmPlayer::TfrmPlayer(const QStringList& aVlcArgs, std::unique_ptr<TssVolumeController> aVolume,
                       QWidget* aParent)
    : QWidget(aParent),
      FPlayer(std::make_unique<VlcPlayer>(aVlcArgs)),
      FVolume(std::move(aVolume)) {
    setObjectName(QStringLiteral("frmPlayer"));
    setWindowTitle(Caption());
    FitToScreen(this, QSize(900, 560));

    FPages = new QTabWidget;
    auto* videoPage = new QWidget;
    FVideo = new QWidget;
    FVideo->setAttribute(Qt::WA_NativeWindow);  // libVLC draws into its X11 window
    // Only FVideo gets a native window; its parents stay ordinary Qt widgets.
    FVideo->setAttribute(Qt::WA_DontCreateNativeAncestors);
    FVideo->setAutoFillBackground(true);
    QPalette black = FVideo->palette();
    black.setColor(QPalette::Window, Qt::black);
    FVideo->setPalette(black);
    FVideo->setMinimumSize(320, 240);

    FPositionBar = new QSlider(Qt::Horizontal);
    // The range stays 0..0 until the player reports a length; lengthChanged then sets the maximum
    // in milliseconds.
    FPositionBar->setRange(0, 0);
    FPositionBar->setToolTip(QStringLiteral("Controle do ponto de execução"));
    FStartLabel = new QLabel(QStringLiteral("00:00:00"));
    FPositionLabel = new QLabel(QStringLiteral("00:00:00"));
    FLengthLabel = new QLabel(QStringLiteral("00:00:00"));
    FPrevious = new QPushButton(QStringLiteral("Anterior"));
    FPlay = new QPushButton(QStringLiteral("Play"));
    FPause = new QPushButton(QStringLiteral("Pause"));
    FStop = new QPushButton(QStringLiteral("Stop"));
    FNext = new QPushButton(QStringLiteral("Próxima"));
    // These stay disabled until onDropped sees two or more entries; once enabled they stay
    // enabled.
    FPrevious->setEnabled(false);
    FNext->setEnabled(false);
    FVolumeBar = new QSlider(Qt::Horizontal);
    FVolumeBar->setRange(0, 100);
    FVolumeBar->setValue(50);
    FVolumeBar->setToolTip(QStringLiteral("Controle de volume"));
    FStatus = new QLabel;
    FStatus->setWordWrap(true);

    auto* times = new QHBoxLayout;
    times->addWidget(FStartLabel);
    times->addStretch();
    times->addWidget(FPositionLabel);
    times->addStretch();
    times->addWidget(FLengthLabel);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {FPrevious, FPlay, FPause, FStop, FNext}) buttons->addWidget(b);
    buttons->addSpacing(16);
    buttons->addWidget(new QLabel(QStringLiteral("Volume")));
    buttons->addWidget(FVolumeBar);
    auto* panel = new QVBoxLayout;
    panel->addWidget(FPositionBar);
    panel->addLayout(times);
    panel->addLayout(buttons);
    panel->addWidget(FStatus);
    auto* videoLayout = new QVBoxLayout(videoPage);
    videoLayout->addWidget(FVideo, 1);
    videoLayout->addLayout(panel);
    FPages->addTab(videoPage, QStringLiteral("Video"));
    // The page "Opções" has nothing to offer yet, so it is not shown.

    FPlaylist = new TPlaylist;
    auto* splitter = new QSplitter;
    splitter->addWidget(FPages);
    splitter->addWidget(FPlaylist);
    // A 3:1 stretch gives the video pages three quarters of any extra width and the playlist one
    // quarter.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(splitter);

    connect(FPlay, &QPushButton::clicked, this, &TfrmPlayer::Play);
    connect(FPause, &QPushButton::clicked, this, &TfrmPlayer::Pause);
    connect(FStop, &QPushButton::clicked, this, &TfrmPlayer::Stop);
    connect(FPrevious, &QPushButton::clicked, this, &TfrmPlayer::Anterior);
    connect(FNext, &QPushButton::clicked, this, &TfrmPlayer::Proxima);
    connect(FPlaylist, &QListWidget::itemDoubleClicked, this, &TfrmPlayer::onDoubleClick);
    connect(FPlaylist, &TPlaylist::filesDropped, this, &TfrmPlayer::onDropped);

    // A length of 3725000 ms sets the slider maximum to 3725000 and the label to "01:02:05".
    connect(FPlayer.get(), &VlcPlayer::lengthChanged, this, [this](qint64 ms) {
        FPositionBar->setMaximum(int(ms));
        FLengthLabel->setText(VlcPlayer::TimeText(ms));
    });
    connect(FPlayer.get(), &VlcPlayer::positionChanged, this, [this](qint64 ms) {
        FPositionLabel->setText(VlcPlayer::TimeText(ms));
        FPositionBar->setValue(int(ms));
    });
    connect(FPlayer.get(), &VlcPlayer::playbackError, this, [this](const QString& path) {
        FStatus->setText(QStringLiteral("Não foi possível reproduzir: %1").arg(path));
    });
    // A start error is shown at once; playFile leaves it in place rather than covering it with its
    // own message.
    if (!FPlayer->startError().isEmpty()) FStatus->setText(FPlayer->startError());

    // The speakers start unmuted at the volume bar's position; the bar has no further effect.
    if (FVolume) {
        FVolume->setMute(false);
        FVolume->setVolume(97);
        FVolume->setBalance(0);
        FVolume->setVolume(FVolumeBar->value());
    }
}

TfrmPlayer::~TfrmPlayer() = default;

void TfrmPlayer::showEvent(QShowEvent* aEvent) {
    QWidget::showEvent(aEvent);
    // winId() gives the X11 window of the surface; handing it over here and again in playFile
    // keeps libVLC drawing into FVideo.
    FPlayer->setWindow(FVideo->winId());
}

// The path is listed as given, without an isFile check and even if already listed; Play checks it
// before playing.
void TfrmPlayer::set_p_MyParam(const QString& aPath) {
    FMyParam = aPath;
    FPlaylist->appendPath(aPath);
}

int TfrmPlayer::AddFiles(const QStringList& aPaths) {
    int added = 0;
    for (const QString& path : aPaths) {
        // Directories and missing paths are skipped, so three paths of which one is a directory
        // give 2.
        if (!QFileInfo(path).isFile()) continue;
        FPlaylist->appendPath(path);
        ++added;
    }
    return added;
}

bool TfrmPlayer::playFile(const QString& aPath) {
    // Empty and non-regular paths are refused before the player or status line is touched.
    if (aPath.isEmpty() || !QFileInfo(aPath).isFile()) return false;
    FPlayer->setWindow(FVideo->winId());
    FStatus->clear();
    // Set before the attempt, so it names the file last tried even when play fails.
    FPlayingPath = aPath;
    if (!FPlayer->play(aPath)) {
        // When libVLC failed to start, the status line keeps that start error instead.
        if (FPlayer->startError().isEmpty())
            FStatus->setText(QStringLiteral("Não foi possível reproduzir: %1").arg(aPath));
        return false;
    }
    return true;
}

void TfrmPlayer::Play() {
    // FIndex is recomputed as the first row whose text equals FMyParam, or -1 when it is not
    // listed; with rows [a, b, a] and FMyParam a, FIndex becomes 0.
    if (FMyParam.isEmpty() || !QFileInfo(FMyParam).isFile()) return;
    playFile(FMyParam);
    FIndex = -1;
    for (int i = 0; i < FPlaylist->count(); ++i) {
        if (FPlaylist->item(i)->text() == FMyParam) {
            FIndex = i;
            break;
        }
    }
}

void TfrmPlayer::Pause() {
    // Pause toggles: a paused player resumes, anything else is asked to pause.
    if (FPlayer->isPaused())
        FPlayer->resume();
    else
        FPlayer->pause();
}

void TfrmPlayer::Stop() {
    FPlayer->stop();
}

void TfrmPlayer::playEntry(int aIndex) {
    if (FPlaylist->count() == 0) return;
    // The index is clamped: from FIndex -1, Proxima plays row 0; on the last row Proxima replays
    // it; on row 0 Anterior replays row 0.
    FIndex = qBound(0, aIndex, FPlaylist->count() - 1);
    FPlaylist->setCurrentRow(FIndex);
    playFile(FPlaylist->item(FIndex)->text());
}

void TfrmPlayer::Anterior() {
    playEntry(FIndex - 1);
}

void TfrmPlayer::Proxima() {
    playEntry(FIndex + 1);
}

void TfrmPlayer::onDoubleClick() {
    const QList<QListWidgetItem*> selected = FPlaylist->selectedItems();
    if (selected.isEmpty()) return;
    // The chosen entry becomes the current file without being listed again.
    FMyParam = selected.first()->text();
    // Play then recomputes FIndex from the text, so with duplicate entries the first matching row
    // wins over the row clicked.
    FIndex = FPlaylist->row(selected.first());
    Play();
}

void TfrmPlayer::onDropped() {
    // Counts every entry, including those added by set_p_MyParam or AddFiles before the drop.
    if (FPlaylist->count() >= 2) {
        FPrevious->setEnabled(true);
        FNext->setEnabled(true);
    }
}
