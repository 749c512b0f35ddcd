// Under Xvfb: libVLC draws real frames into the player's window.
#include "PlayerTestSupport.h"
#include "PlayerWindow.h"
#include "VlcPlayer.h"
#include "VolumeController.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

TEST(ReelboxFrame, AFrameShowsInTheWindow) {
    // Only the xcb platform is accepted, so the screen grab below reads pixels from a real X
    // server such as Xvfb.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
    const QString video = TestVideo();
    ASSERT_FALSE(video.isEmpty());
    // Only audio is sent to a dummy output. Video keeps libVLC's default output, so frames are
    // drawn on screen.
    TfrmPlayer player({"--aout=adummy"}, nullptr);
    player.set_p_MyParam(video);
    player.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
    player.Play();
    // Waits until the bar reaches 800, 800 ms into the three-second video, so frames have been
    // drawn before the grab.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.positionBar()->value() >= 800; }, 15000));
    // The screen, not the widget: an embedded video surface grabs black.
    QWidget* surface = player.videoSurface();
    const QPoint at = surface->mapToGlobal(QPoint(0, 0));
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, at.x(), at.y(), surface->width(), surface->height())
                            .toImage();
    ASSERT_FALSE(shot.isNull());
    if (const QString keep = qEnvironmentVariable("REELBOX_FRAME_SHOT"); !keep.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(keep);  // to look at by eye
    QSet<QRgb> colours;
    // Every fourth pixel in each direction is sampled. A moving test pattern gives many colours,
    // while a black or blank surface gives one, so more than eight distinct colours shows a frame.
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "the video area shows a single colour";
    player.Stop();
}
