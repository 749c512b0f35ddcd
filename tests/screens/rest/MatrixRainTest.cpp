// The falling columns on the program's clock, without a window: how many, how often, where
// they stop, and what pausing, clearing and a sleeping computer do to them.
#include "Clock.h"
#include "Globals.h"
#include "MatrixRain.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// The program's clock, moved by hand.
struct HandClock {
    QDateTime now{QDate(2026, 12, 17), QTime(10, 0)};
    quillo::ScopedClock scoped{[this] { return now; }};
};

// Advances aRain in steps of aStepMs for aMs, as the screen's timer would.
void Fall(MatrixRain& aRain, HandClock& aClock, int aMs, int aStepMs = 10) {
    for (int t = 0; t < aMs; t += aStepMs) {
        aClock.now = aClock.now.addMSecs(aStepMs);
        aRain.Advance();
    }
}

struct Place {
    int cl, ln;
    bool operator==(const Place&) const = default;
};
QList<Place> Places(const MatrixRain& aRain) {
    QList<Place> places;
    for (const TMatrixThread& t : aRain.threads()) places << Place{t.Cl(), t.Ln()};
    return places;
}

bool AllBlack(const QImage& aImage, int aFromRow = 0) {
    for (int y = aFromRow; y < aImage.height(); ++y)
        for (int x = 0; x < aImage.width(); ++x)
            if (aImage.pixel(x, y) != qRgb(0, 0, 0)) return false;
    return true;
}

class SuspendedComputer {
  public:
    SuspendedComputer() { quillo::Suspended = true; }
    ~SuspendedComputer() { quillo::Suspended = false; }
};
}  // namespace

TEST(MatrixRain, ANewColumnEvery40MsAndNeverMoreThan50) {
    HandClock clock;
    // Tall enough that no column reaches the stop line within the test.
    MatrixRain rain(QSize(800, 4000), 1);
    EXPECT_EQ(rain.total_cls(), 79);
    EXPECT_EQ(rain.cls.first(), 0);
    EXPECT_EQ(rain.cls.last(), 780);
    rain.StartTimer();
    Fall(rain, clock, 30);
    EXPECT_EQ(rain.quant_threads(), 0) << "the start timer first fires after 40 ms";
    for (int started = 1; started <= 50; ++started) {
        Fall(rain, clock, 40);
        ASSERT_EQ(rain.quant_threads(), started) << "after " << started * 40 + 30 << " ms";
    }
    Fall(rain, clock, 2000);
    EXPECT_EQ(rain.quant_threads(), 50);
    for (const TMatrixThread& t : rain.threads()) {
        EXPECT_TRUE(rain.cls.contains(t.Cl()));
        EXPECT_TRUE(std::ranges::count(MatrixRain::kDelays, t.Delay()) == 1) << t.Delay();
        EXPECT_EQ(t.Ln() % MatrixRain::kLineStep, 0);
        EXPECT_GT(t.Ln(), 0) << "a column draws as soon as it starts";
        EXPECT_GE(t.CorInt, 0);
        EXPECT_LT(t.CorInt, 4);
    }
    // Each falls by 12 pixels per delay.
    const TMatrixThread first = rain.threads().first();
    Fall(rain, clock, first.Delay() * 3, 1);
    EXPECT_EQ(rain.threads().first().Ln(), first.Ln() + 3 * MatrixRain::kLineStep);
}

TEST(MatrixRain, ColumnsStopAtTheStripInTheFourColours) {
    HandClock clock;
    // Stop line at 200 - 85 = 115: the last line drawn is 108, its cell ends at row 119.
    MatrixRain rain(QSize(100, 200), 2);
    EXPECT_EQ(rain.StopLine(), 115);
    rain.StartTimer();
    Fall(rain, clock, 5000);
    rain.StopTimer();
    Fall(rain, clock, 2000);
    EXPECT_EQ(rain.quant_threads(), 0) << "every column ended at the stop line";
    const QImage& picture = rain.picture();
    EXPECT_TRUE(AllBlack(picture, 120));
    EXPECT_FALSE(AllBlack(picture.copy(0, 108, 100, 12))) << "columns reach the last line";
    QList<QRgb> allowed{qRgb(0, 0, 0)};
    for (const QColor& c : MatrixRain::cor) allowed << c.rgb();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_TRUE(allowed.contains(picture.pixel(x, y)))
                << x << "," << y << ": " << std::hex << picture.pixel(x, y);
}

TEST(MatrixRain, PauseKeepsTheColumnsWhereTheyAreAndRunGoesOn) {
    HandClock clock;
    MatrixRain rain(QSize(640, 2000), 3);
    rain.StartTimer();
    Fall(rain, clock, 1000);
    rain.Pause(true);
    EXPECT_EQ(rain.Operation, toSuspend);
    EXPECT_FALSE(rain.TimerActive());
    const QList<Place> before = Places(rain);
    const QImage picture = rain.picture();
    ASSERT_EQ(before.size(), 25);
    Fall(rain, clock, 3000);
    EXPECT_EQ(Places(rain), before);
    EXPECT_EQ(rain.picture(), picture);

    rain.Pause(false);
    EXPECT_EQ(rain.Operation, toResume);
    Fall(rain, clock, 400);
    EXPECT_EQ(rain.quant_threads(), 35);
    for (int i = 0; i < before.size(); ++i) {
        const Place now = Places(rain)[i];
        EXPECT_EQ(now.cl, before[i].cl);
        // On from where it stood, without making up for the pause at once.
        EXPECT_GT(now.ln, before[i].ln);
        EXPECT_LE(now.ln, before[i].ln + 16 * MatrixRain::kLineStep);
    }
}

TEST(MatrixRain, ClearingFromTheTopEmptiesThePictureAndStartsAgain) {
    HandClock clock;
    MatrixRain rain(QSize(640, 2000), 4);
    rain.StartTimer();
    Fall(rain, clock, 1000);
    ASSERT_FALSE(AllBlack(rain.picture()));

    // "Limpar e Reiniciar do ponto onde parou": only the picture.
    const QList<Place> before = Places(rain);
    rain.ClearPicture();
    EXPECT_TRUE(AllBlack(rain.picture()));
    EXPECT_EQ(Places(rain), before);

    // "Limpar e Reiniciar do Topo".
    Fall(rain, clock, 500);
    rain.Pause(true);
    rain.RestartFromTop();
    EXPECT_EQ(rain.quant_threads(), 0);
    EXPECT_TRUE(AllBlack(rain.picture()));
    EXPECT_EQ(rain.Operation, toResume);
    EXPECT_TRUE(rain.TimerActive());
    Fall(rain, clock, 40);
    ASSERT_EQ(rain.quant_threads(), 1);
    EXPECT_EQ(rain.threads().first().Ln(), MatrixRain::kLineStep) << "it starts at the top";
    EXPECT_FALSE(AllBlack(rain.picture().copy(0, 0, 640, 12)));
    EXPECT_TRUE(AllBlack(rain.picture(), 12));
}

TEST(MatrixRain, WhileTheComputerSleepsNothingStartsAndNothingMoves) {
    HandClock clock;
    MatrixRain rain(QSize(640, 2000), 5);
    rain.StartTimer();
    Fall(rain, clock, 600);
    const QList<Place> before = Places(rain);
    const QImage picture = rain.picture();
    {
        SuspendedComputer asleep;
        for (int i = 0; i < 300; ++i) {
            clock.now = clock.now.addMSecs(10);
            EXPECT_TRUE(rain.Advance().isEmpty());
        }
        EXPECT_EQ(Places(rain), before);
        EXPECT_EQ(rain.picture(), picture);
    }
    // Awake again: on from where it was, one line at most for what it slept through.
    clock.now = clock.now.addMSecs(10);
    EXPECT_FALSE(rain.Advance().isEmpty());
    const QList<Place> after = Places(rain);
    for (int i = 0; i < before.size(); ++i)
        EXPECT_LE(after[i].ln, before[i].ln + MatrixRain::kLineStep);
}
