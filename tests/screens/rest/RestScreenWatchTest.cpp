// When the rest screen comes, how it is set up, and when it goes.
#include "RestScreenWatch.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// The same area is passed to every Tick; the settings test checks that the screen's geometry
// matches it exactly.
const QRect kArea(0, 0, 1024, 700);

// These settings meet every condition for showing: the kind Matrix, active, and a default
// activation time of one minute; each case below changes just one field.
TRestSettings Matrix(QTime aActivation = QTime(0, 1, 0)) {
    TRestSettings s;
    s.Descanso = QStringLiteral("Matrix");
    s.Ativo = true;
    s.TempoParaAtivacao = aActivation;
    return s;
}
}  // namespace

TEST(RestScreenWatch, ComesOnlyForTheMatrixKindActiveAndPastTheActivationTime) {
    struct Case {
        const char* name;
        TRestSettings settings;
        qint64 idleMs;
        bool shows;
    };
    TRestSettings none = Matrix();
    none.Descanso = QStringLiteral("Nenhum");
    TRestSettings inactive = Matrix();
    inactive.Ativo = false;
    TRestSettings unselected = Matrix();
    unselected.Descanso.clear();
    const Case cases[] = {
        {"idle 61 s of 60", Matrix(), 61000, true},
        {"idle 60.9 s of 60: whole seconds, strictly longer", Matrix(), 60900, false},
        {"idle 59 s", Matrix(), 59000, false},
        {"kind Nenhum", none, 3600000, false},
        {"no kind selected", unselected, 3600000, false},
        {"not active", inactive, 3600000, false},
    };
    // Each case gets a new watch, so a screen shown in one case cannot block the Tick of the next.
    for (const Case& c : cases) {
        RestScreenWatch watch;
        // Tick returns true only on the call that actually shows the screen.
        EXPECT_EQ(watch.Tick(c.idleMs, c.settings, kArea), c.shows) << c.name;
        EXPECT_EQ(watch.showing(), c.shows) << c.name;
    }
}

TEST(RestScreenWatch, ShowsTheScreenOverTheAreaWithTheSettings) {
    RestScreenWatch watch;
    watch.set_p_Atividade([] { return QStringLiteral("Lembrete inserido..."); });
    TRestSettings s = Matrix();
    // A value of 200 gives an opacity of about 0.78, and the 20 s and 2 min times become timer
    // intervals of 20000 and 120000 ms.
    s.TransparenciaJanela = 200;
    s.TempoParaLimpesa = QTime(0, 0, 20);
    s.TempoParaMensagem = QTime(0, 2, 0);
    ASSERT_TRUE(watch.Tick(61000, s, kArea));
    TfrmMatrix* screen = watch.screen();
    EXPECT_EQ(screen->geometry(), kArea);
    EXPECT_NEAR(screen->windowOpacity(), 200 / 255.0, 0.01);
    EXPECT_EQ(screen->tmrRestart.interval(), 20000);
    EXPECT_EQ(screen->tmrMensagem.interval(), 120000);
    EXPECT_EQ(screen->Operation(), toResume);
    EXPECT_FALSE(watch.Tick(62000, s, kArea)) << "shown once";
    screen->MessageTick();
    EXPECT_TRUE(screen->lblMensagem->text().endsWith("\nLembrete inserido..."));

    // Out-of-range transparency and zero times: the defaults.
    screen->hide();
    s.TransparenciaJanela = 300;
    s.TempoParaLimpesa = QTime(0, 0, 0);
    s.TempoParaMensagem = QTime(0, 0, 0);
    ASSERT_TRUE(watch.Tick(61000, s, kArea));
    EXPECT_NEAR(screen->windowOpacity(), 125 / 255.0, 0.01);
    EXPECT_EQ(screen->tmrRestart.interval(), 15000);
    EXPECT_EQ(screen->tmrMensagem.interval(), 300000);
}

TEST(RestScreenWatch, GoesWhenTheUserComesBackAndComesAgainAfterTheNextIdleTime) {
    RestScreenWatch watch;
    ASSERT_TRUE(watch.Tick(61000, Matrix(), kArea));
    EXPECT_FALSE(watch.Tick(62000, Matrix(), kArea));
    EXPECT_TRUE(watch.showing()) << "still idle";
    // A count of 400 ms while the screen is shown means there was input since the last tick, so
    // the watch stops the screen as well as hiding it.
    EXPECT_FALSE(watch.Tick(400, Matrix(), kArea));
    EXPECT_FALSE(watch.showing()) << "input anywhere on the desktop";
    EXPECT_EQ(watch.screen()->Operation(), toTerminate);
    EXPECT_FALSE(watch.screen()->tmrTick.isActive());
    // None of these counts goes past 60 s, so nothing shows until 61000; the same screen object is
    // then reused and resumed.
    for (qint64 idle : {1400, 30000, 60000}) EXPECT_FALSE(watch.Tick(idle, Matrix(), kArea));
    EXPECT_TRUE(watch.Tick(61000, Matrix(), kArea));
    EXPECT_EQ(watch.screen()->Operation(), toResume);
}

TEST(RestScreenWatch, ThePopupMenuIsNotTheUserComingBack) {
    RestScreenWatch watch;
    ASSERT_TRUE(watch.Tick(61000, Matrix(), kArea));
    TfrmMatrix* screen = watch.screen();
    // The right click restarts the desktop's count; a look while the menu is open, then
    // the choice.
    QTimer::singleShot(100, [&] {
        // This call runs inside the menu's loop; the right click has just reset the desktop's
        // count, yet the screen must stay shown while the menu is open.
        EXPECT_FALSE(watch.Tick(300, Matrix(), kArea));
        EXPECT_TRUE(watch.showing());
        if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_P);
        if (screen->popMatrix->isVisible()) {
            ADD_FAILURE() << "P left the menu open";
            screen->popMatrix->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(screen, &event);
    EXPECT_EQ(screen->Operation(), toSuspend);
    // The counts of 200 and then 1200 only grow, so they mean no new input; the later 100 is lower
    // than 1200, which reads as fresh input and hides the screen.
    EXPECT_FALSE(watch.Tick(200, Matrix(), kArea)) << "the count after the menu is the measure";
    EXPECT_FALSE(watch.Tick(1200, Matrix(), kArea));
    EXPECT_TRUE(watch.showing()) << "paused and shown until the user comes back";
    EXPECT_FALSE(watch.Tick(100, Matrix(), kArea));
    EXPECT_FALSE(watch.showing());
}

TEST(RestScreenWatch, ReleaseStopsAndFreesTheScreen) {
    RestScreenWatch watch;
    ASSERT_TRUE(watch.Tick(61000, Matrix(), kArea));
    // After Release, screen() returns null and showing() is false, even though the screen was
    // shown a moment earlier.
    watch.Release();
    EXPECT_EQ(watch.screen(), nullptr);
    EXPECT_FALSE(watch.showing());
}
