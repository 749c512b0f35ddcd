// Real libVLC playback with dummy video and audio output.
#include "PlayerTestSupport.h"
#include "PlayerWindow.h"
#include "VlcPlayer.h"
#include "VolumeController.h"

#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Dummy audio and video outputs let libVLC play on machines with no sound card and no display for
// video.
const QStringList kHeadless = {"--aout=adummy", "--vout=vdummy"};

// Each player gets its own libVLC arguments, the headless ones by default, and is shown before it
// is returned.
std::unique_ptr<TfrmPlayer> newPlayer(const QString& aParam, const QStringList& aArgs = kHeadless) {
    auto p = std::make_unique<TfrmPlayer>(aArgs, nullptr);
    p->set_p_MyParam(aParam);
    p->show();
    return p;
}

// Sends enter, move and drop to the list's viewport, the widget of an item view that receives drag
// events, in the order a real drag delivers them.
void dropFiles(TPlaylist* list, const QStringList& paths) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    // The events only borrow the mime data, so it is deleted once the last one has been sent.
    delete mime;
}
}  // namespace

TEST(Player, ShowsNoEmptyPages) {
    auto p = newPlayer({});
    const auto* pages = p->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < pages->count(); ++i) {
        // Hidden tabs are skipped, and each visible page must hold at least one child widget.
        if (!pages->isTabVisible(i)) continue;
        const QWidget* page = pages->widget(i);
        EXPECT_FALSE(page->findChildren<QWidget*>().isEmpty()) << pages->tabText(i).toStdString();
    }
    EXPECT_EQ(pages->tabText(0), "Video");
}

TEST(Player, PlaysPausesResumesAndStops) {
    const QString video = TestVideo();
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg could not make the test video";
    auto p = newPlayer(video);
    EXPECT_EQ(p->windowTitle(), "Tervia System BR - Basic player");
    EXPECT_EQ(p->positionBar()->toolTip(), QString::fromUtf8("Controle do ponto de execução"));
    p->Play();
    // Play starts the first entry of the list, so the index becomes 0.
    EXPECT_EQ(p->index(), 0);
    // The length event sets the bar's maximum and the length label.
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->positionBar()->maximum() > 0; }, 10000));
    // The test video lasts three seconds, so the maximum, in milliseconds, must be 3000 within
    // 200.
    EXPECT_NEAR(p->positionBar()->maximum(), 3000, 200);
    EXPECT_EQ(p->lengthLabel()->text(), "00:00:03");
    // Position events move the bar and the label.
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->positionBar()->value() >= 1000; }, 10000));
    // Only the minutes are fixed here. The seconds depend on timing, but they must be past zero.
    EXPECT_EQ(p->positionLabel()->text().left(6), "00:00:");
    EXPECT_NE(p->positionLabel()->text(), "00:00:00");
    EXPECT_EQ(p->startLabel()->text(), "00:00:00");

    p->Pause();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->player()->isPaused(); }, 5000));
    const int pausedAt = p->positionBar()->value();
    // After 600 ms in pause the bar may move by at most 150, which leaves room for a position
    // event already under way.
    QTest::qWait(600);
    EXPECT_LE(p->positionBar()->value() - pausedAt, 150);
    // A second Pause resumes, so Pause toggles between the two states.
    p->Pause();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->player()->isPlaying(); }, 5000));
    p->Stop();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !p->player()->isPlaying() && !p->player()->isPaused(); }, 5000));
}

TEST(Player, NextOnTheLastAndPreviousOnTheFirstReplayThatEntry) {
    const QString video = TestVideo();
    ASSERT_FALSE(video.isEmpty());
    QTemporaryDir dir;
    const QString second = dir.filePath("segundo.webm");
    ASSERT_TRUE(QFile::copy(video, second));
    auto p = newPlayer(video);
    // On a one-entry list both buttons start disabled. The drop makes two entries and enables
    // both.
    EXPECT_FALSE(p->previousButton()->isEnabled());
    EXPECT_FALSE(p->nextButton()->isEnabled());
    dropFiles(p->playlist(), {second});  // one file onto a one-entry list
    ASSERT_EQ(p->playlist()->count(), 2);
    EXPECT_EQ(p->playlist()->item(1)->text(), second);
    EXPECT_TRUE(p->previousButton()->isEnabled());
    EXPECT_TRUE(p->nextButton()->isEnabled());

    p->Play();
    // Proxima moves forward and Anterior moves back, and each plays the entry it lands on.
    p->Proxima();
    EXPECT_EQ(p->index(), 1);
    EXPECT_EQ(p->playingPath(), second);
    p->Proxima();  // already on the last: replays it
    EXPECT_EQ(p->index(), 1);
    EXPECT_EQ(p->playingPath(), second);
    p->Anterior();
    p->Anterior();  // already on the first: replays it
    EXPECT_EQ(p->index(), 0);
    EXPECT_EQ(p->playingPath(), video);
    EXPECT_EQ(p->p_MyParam(), video);  // moving through the list leaves the current file
    // After all the jumps, the replayed first entry must end up playing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->player()->isPlaying(); }, 10000));
    p->Stop();
}

TEST(Player, WithoutAnArgumentOrWithAMissingPathPlayDoesNothing) {
    // Covers an empty argument and a path that does not exist, written with non-ASCII characters.
    // The entry is still listed, but Play starts nothing and leaves the index at -1.
    for (const QString& param : {QString(), QStringLiteral("/não/existe/video.webm")}) {
        auto p = newPlayer(param);
        ASSERT_EQ(p->playlist()->count(), 1);
        EXPECT_EQ(p->playlist()->item(0)->text(), param);
        p->Play();
        EXPECT_EQ(p->playingPath(), "");
        EXPECT_EQ(p->index(), -1);
        QTest::qWait(200);
        EXPECT_FALSE(p->player()->isPlaying());
    }
}

TEST(Player, UnplayableFilesAndAMissingLibVlcShowOneLineAndStayUsable) {
    QTemporaryDir dir;
    const QString bad = dir.filePath("ruim.webm");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("isto nao e um video");
    f.close();
    auto p = newPlayer(bad);
    p->Play();
    // The error arrives later from libVLC, so the test waits for the status line to fill.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p->statusLine()->text().isEmpty(); }, 10000));
    EXPECT_EQ(p->statusLine()->text(), QString::fromUtf8("Não foi possível reproduzir: ") + bad);

    // An unknown libVLC option stops the instance from starting. The player names libVLC in its
    // status line, and every control must then do nothing harmful.
    auto broken = newPlayer(TestVideo(), {"--uma-opcao-que-nao-existe"});
    EXPECT_FALSE(broken->player()->isReady());
    EXPECT_TRUE(broken->statusLine()->text().contains("libVLC"));
    broken->Play();  // nothing breaks
    broken->Pause();
    broken->Stop();
    broken->Proxima();
}

TEST(Player, TimeTexts) {
    EXPECT_EQ(VlcPlayer::TimeText(0), "00:00:00");
    EXPECT_EQ(VlcPlayer::TimeText(3000), "00:00:03");
    EXPECT_EQ(VlcPlayer::TimeText(3723000), "01:02:03");
    // A negative time clamps to zero. By the same rule, 3723000 ms is 1 h, 2 min and 3 s.
    EXPECT_EQ(VlcPlayer::TimeText(-5), "00:00:00");
}

// Files of a later start (handed over by the copy that ended) join the playlist; what is not a
// file is left out.
TEST(Player, FilesOfASecondStartJoinThePlaylist) {
    const QString video = TestVideo();
    auto p = newPlayer(video);
    ASSERT_EQ(p->playlist()->count(), 1);
    QTemporaryDir dir;
    // Of the four paths, the missing file and the folder are rejected. The video counts both times
    // it appears, so duplicates are kept and the list grows from one entry to three.
    EXPECT_EQ(p->AddFiles({video, "/não/existe.webm", dir.path(), video}), 2);
    ASSERT_EQ(p->playlist()->count(), 3);
    EXPECT_EQ(p->playlist()->item(2)->text(), video);
}
