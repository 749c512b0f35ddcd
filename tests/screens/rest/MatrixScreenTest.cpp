// The rest screen's window: its strip, its timers, its popup menu and the user coming back.
#include "Clock.h"
#include "Globals.h"
#include "LocaleText.h"
#include "MatrixScreen.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
const QString kSaying = QString::fromUtf8(
    "anônimo: Obstáculos são coisas que a pessoa vê quando tira os olhos dos objetivos");

bool AllBlack(const QImage& aImage) {
    for (int y = 0; y < aImage.height(); ++y)
        for (int x = 0; x < aImage.width(); ++x)
            if (aImage.pixel(x, y) != qRgb(0, 0, 0)) return false;
    return true;
}

// A running rest screen of 800 by 600.
struct Running {
    // Rodar is called before show, so the timers are already running when the window appears; each
    // test holds the screen by value and it is destroyed at the end of the test's scope.
    TfrmMatrix screen;
    Running() {
        screen.setGeometry(0, 0, 800, 600);
        screen.Rodar();
        screen.show();
    }
};

// Opens the popup menu as a right click does and presses aKey in it.
void ChooseInPopup(TfrmMatrix& aScreen, Qt::Key aKey, bool* aOpenMeanwhile = nullptr) {
    // The menu runs its own event loop and blocks the sendEvent below, so the key press has to be
    // queued on a timer first; 100 ms gives the menu time to become the active popup, and if no
    // popup appears no key is sent and the check below reports the menu as still open.
    QTimer::singleShot(100, [&aScreen, aKey, aOpenMeanwhile] {
        // This is sampled inside the menu's loop, the only moment when menuOpen can be seen as
        // true.
        if (aOpenMeanwhile) *aOpenMeanwhile = aScreen.menuOpen();
        if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, aKey);
        if (aScreen.popMatrix->isVisible()) {
            ADD_FAILURE() << "the key " << aKey << " left the menu open";
            aScreen.popMatrix->close();
        }
    });
    // The right click uses the same point for local and global coordinates; sendEvent delivers it
    // at once, so this function returns only after the menu has closed.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
    QApplication::sendEvent(&aScreen, &event);
}
}  // namespace

TEST(MatrixScreen, ABorderlessTranslucentWindowWithTheSayingUntilTheFirstMessage) {
    QDateTime now(QDate(2026, 12, 17), QTime(3, 4, 5));
    // The injected clock stays at 3:04:05 until the test moves it, so the time in the message text
    // can be predicted exactly.
    quillo::ScopedClock clock([&] { return now; });
    Running r;
    TfrmMatrix& s = r.screen;
    EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(s.windowTitle(),
              QString::fromUtf8("Tervia System Br - Tela de descanço Matrix theme"));
    EXPECT_NEAR(s.windowOpacity(), 125 / 255.0, 0.01);
    // The strip covers the bottom 85 pixels: 600 - 85 = 515.
    EXPECT_EQ(s.lblMensagem->geometry(), QRect(0, 515, 800, 85));
    EXPECT_EQ(s.lblMensagem->text(), kSaying);
    EXPECT_EQ(s.Operation(), toResume);
    EXPECT_TRUE(s.tmrTick.isActive());
    EXPECT_TRUE(s.tmrRestart.isActive());
    EXPECT_FALSE(s.tmrMensagem.isActive()) << "the restart timer starts it";
    // Columns fall on the real clock's timer, on the injected clock's time: none yet.
    EXPECT_EQ(s.rain().quant_threads(), 0);

    // The restart timer starts the message timer, whose tick shows the time and the last
    // activity.
    s.set_p_Atividade([] { return QStringLiteral("Email enviado..."); });
    // These short intervals let the restart timer, and then the message timer it starts, both fire
    // within the 3000 ms wait below.
    s.set_p_IntervaloLimpeza(30);
    s.set_p_IntervaloMensagem(20);
    s.tmrRestart.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.lblMensagem->text() != kSaying; }, 3000));
    EXPECT_EQ(s.lblMensagem->text(),
              quillo::DisplayTimeText(QTime(3, 4, 5)) + QStringLiteral("\nEmail enviado..."));
}

TEST(MatrixScreen, ColumnsFallWithTheClockAndTheRestartTimerClearsThem) {
    QDateTime now(QDate(2026, 12, 17), QTime(3, 4, 5));
    quillo::ScopedClock clock([&] { return now; });
    Running r;
    TfrmMatrix& s = r.screen;
    // Each poll moves the injected clock by 10 ms while the real timer keeps firing; the rain
    // advances by the injected time, so it would start no columns if now never moved.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            now = now.addMSecs(10);
            return s.rain().quant_threads() >= 10;
        },
        5000));
    EXPECT_FALSE(AllBlack(s.rain().picture()));
    // RestartTick is called directly instead of waiting for tmrRestart; it empties both the
    // picture and the columns, and it starts the message timer.
    s.RestartTick();
    EXPECT_TRUE(AllBlack(s.rain().picture()));
    EXPECT_EQ(s.rain().quant_threads(), 0);
    EXPECT_TRUE(s.tmrMensagem.isActive());
}

TEST(MatrixScreen, WhileTheComputerSleepsTheTimersDoNothing) {
    QDateTime now(QDate(2026, 12, 17), QTime(3, 4, 5));
    quillo::ScopedClock clock([&] { return now; });
    Running r;
    TfrmMatrix& s = r.screen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            now = now.addMSecs(10);
            return s.rain().quant_threads() >= 5;
        },
        5000));
    const QImage picture = s.rain().picture();
    // Suspended is a global flag, so it is set back to false before any check runs; a failing
    // expectation cannot then leave it set for the tests that follow.
    quillo::Suspended = true;
    // Both ticks run directly while the flag is set, and the 200 ms wait lets the real tick timer
    // fire as well; none of these may change the picture or the strip, or start the message timer.
    s.RestartTick();
    s.MessageTick();
    QTest::qWait(200);
    quillo::Suspended = false;
    EXPECT_EQ(s.rain().picture(), picture);
    EXPECT_EQ(s.lblMensagem->text(), kSaying);
    EXPECT_FALSE(s.tmrMensagem.isActive());
}

TEST(MatrixScreen, AnyKeyOrMouseMovementStopsAndHidesIt) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> input;
        bool hides;
    };
    const Case cases[] = {
        {"a key", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }, true},
        {"the P of the menu, without the menu", [](QWidget* w) { QTest::keyClick(w, Qt::Key_P); },
         true},
        {"the mouse moved", [](QWidget* w) { QTest::mouseMove(w, QPoint(300, 200)); }, true},
        {"a move to where the pointer already was",
         [](QWidget* w) { QTest::mouseMove(w, w->mapFromGlobal(QCursor::pos())); }, false},
    };
    // Each case gets a fresh screen, because a case that hides the screen leaves it stopped.
    for (const Case& c : cases) {
        Running r;
        QSignalSpy back(&r.screen, &TfrmMatrix::userReturned);
        c.input(&r.screen);
        EXPECT_EQ(!r.screen.isVisible(), c.hides) << c.name;
        EXPECT_EQ(back.count(), c.hides ? 1 : 0) << c.name;
        if (!c.hides) continue;
        EXPECT_EQ(r.screen.Operation(), toTerminate) << c.name;
        EXPECT_FALSE(r.screen.tmrTick.isActive()) << c.name;
        EXPECT_FALSE(r.screen.tmrRestart.isActive()) << c.name;
    }
}

TEST(MatrixScreen, ThePopupPausesRunsAndClears) {
    QDateTime now(QDate(2026, 12, 17), QTime(3, 4, 5));
    quillo::ScopedClock clock([&] { return now; });
    Running r;
    TfrmMatrix& s = r.screen;
    // Waits until at least aColumns columns exist, moving the injected clock 10 ms per poll; it
    // returns false after 5000 ms.
    const auto fall = [&](int aColumns) {
        return QTest::qWaitFor(
            [&] {
                now = now.addMSecs(10);
                return s.rain().quant_threads() >= aColumns;
            },
            5000);
    };
    ASSERT_TRUE(fall(5));

    bool open = false;
    ChooseInPopup(s, Qt::Key_P, &open);
    EXPECT_TRUE(open) << "the menu was open meanwhile";
    EXPECT_FALSE(s.menuOpen());
    EXPECT_EQ(s.Operation(), toSuspend);
    EXPECT_EQ(s.actPausar->text(), "&Rodar");
    EXPECT_TRUE(s.isVisible()) << "choosing in the menu is not the user coming back";
    const int paused = s.rain().quant_threads();
    const QImage picture = s.rain().picture();
    // A full second of injected time passes during a real 100 ms wait, and a paused rain must not
    // turn that time into movement or new columns.
    now = now.addMSecs(1000);
    QTest::qWait(100);
    EXPECT_EQ(s.rain().quant_threads(), paused);
    EXPECT_EQ(s.rain().picture(), picture);

    ChooseInPopup(s, Qt::Key_P);
    EXPECT_EQ(s.Operation(), toResume);
    EXPECT_EQ(s.actPausar->text(), "&Pausar");
    // Reaching paused + 3 columns shows that the rain starts new columns again after the resume.
    ASSERT_TRUE(fall(paused + 3));

    // R clears only the picture; the columns already falling carry on.
    ChooseInPopup(s, Qt::Key_R);
    EXPECT_TRUE(AllBlack(s.rain().picture()));
    EXPECT_GE(s.rain().quant_threads(), paused + 3) << "the columns go on";

    // T empties both the columns and the picture, and the rain starts over, so fall(1) then
    // succeeds.
    ChooseInPopup(s, Qt::Key_T);
    EXPECT_EQ(s.rain().quant_threads(), 0);
    EXPECT_TRUE(AllBlack(s.rain().picture()));
    ASSERT_TRUE(fall(1));
    EXPECT_TRUE(s.isVisible());
}

TEST(MatrixScreen, TheCharactersUseTheMatrixFontOrAMonospaceOne) {
    const QFont font = TfrmMatrix::MatrixFont();
    const QFontInfo info(font);
    // With the named font installed, it is used at 5 points; otherwise a fixed-pitch font is used,
    // and its pixel size must be no larger than one 12-pixel line step so each character fits its
    // row.
    if (font.family() == QLatin1String("Matrix Code Font")) {
        EXPECT_EQ(font.pointSize(), 5);
    } else {
        EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
        EXPECT_LE(font.pixelSize(), MatrixRain::kLineStep);
    }
}
