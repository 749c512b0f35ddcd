/*
 * Draws the rain into an off-screen picture. A start timer adds columns at random x positions,
 * each with one of four delays. Each Advance call lets every column draw the characters it is due
 * on the program's clock, and drops a column once it passes the stop line above the message strip.
 * Callers repaint only the region that Advance returns.
 */
#include "MatrixRain.h"

#include "Clock.h"
#include "Globals.h"

#include <QPainter>

namespace {
// A timer that could not run for a while (a busy machine, a pause, the computer asleep)
// goes on from now rather than drawing everything it missed at once.
constexpr qint64 kMostLateMs = 250;
}  // namespace

const std::array<QColor, 4> MatrixRain::cor{QColor(0, 128, 0), QColor(206, 236, 213),
                                            QColor(187, 255, 187), QColor(22, 79, 24)};
const QString MatrixRain::c = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

MatrixRain::MatrixRain(QSize aSize, quint32 aSeed) : FRandom(aSeed) {
    setFont(QFont());
    Resize(aSize);
}

qint64 MatrixRain::NowMs() {
    return quillo::Now().toMSecsSinceEpoch();
}

void MatrixRain::Resize(QSize aSize) {
    FThreads.clear();
    FPicture = QImage(aSize.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    FPicture.fill(Qt::black);
    cls.clear();
    // There is one column per 10 pixels, less one: a width of 800 gives 79 columns at x 0 to 780.
    // A width under 20, or the default size, gives none, and Advance then starts nothing.
    const int count = aSize.width() / kColumnStep - 1;
    for (int i = 0; i < count; ++i) cls << i * kColumnStep;
}

void MatrixRain::setFont(const QFont& aFont) {
    FFont = aFont;
    // Sharp characters in exactly the four colours.
    FFont.setStyleStrategy(QFont::NoAntialias);
}

void MatrixRain::StartTimer() {
    FTimerActive = true;
    FNextStart = NowMs() + kStartIntervalMs;
}

void MatrixRain::StopTimer() {
    FTimerActive = false;
}

void MatrixRain::StartThread(qint64 aWhen) {
    const int column = cls.at(int(FRandom.bounded(qsizetype(cls.size()))));
    const int delay = kDelays.at(FRandom.bounded(int(kDelays.size())));
    FThreads.append(TMatrixThread(column, delay, aWhen));
}

bool MatrixRain::Step(TMatrixThread& aThread, QPainter& aPainter, QRegion& aDrawn) {
    if (aThread.FLn > StopLine()) return false;
    aThread.CorInt = FRandom.bounded(int(cor.size()));
    const QRect cell(aThread.FCl, aThread.FLn, kColumnStep, kLineStep);
    aPainter.fillRect(cell, Qt::black);
    aPainter.setPen(cor.at(aThread.CorInt));
    aPainter.drawText(cell, Qt::AlignCenter, c.at(FRandom.bounded(int(c.size()))));
    aDrawn += cell;
    aThread.FLn += kLineStep;
    return aThread.FLn <= StopLine();
}

QRegion MatrixRain::Advance() {
    QRegion drawn;
    if (quillo::Suspended) return drawn;
    const qint64 now = NowMs();
    if (FTimerActive && now >= FNextStart) {
        // When more than 250 ms behind, the missed starts are dropped. Otherwise each 40 ms missed
        // starts its own column, dated when it was due: due at 1000 and looked at 1090, columns
        // start at 1000, 1040 and 1080, and the next is due at 1120.
        if (now - FNextStart > kMostLateMs) FNextStart = now;
        for (; FNextStart <= now; FNextStart += kStartIntervalMs)
            if (FThreads.size() < kMostThreads && !cls.isEmpty()) StartThread(FNextStart);
    }
    if (Operation == toSuspend || Operation == toTerminate || FThreads.isEmpty()) return drawn;
    QPainter painter(&FPicture);
    painter.setFont(FFont);
    for (auto it = FThreads.begin(); it != FThreads.end();) {
        TMatrixThread& t = *it;
        // While paused, columns keep their due times; on resuming, a stale due time moves to now
        // instead of drawing a burst.
        if (now - t.FNext > kMostLateMs) t.FNext = now;
        bool alive = true;
        // A new column is due at its start time, so it draws its first line in the same call that
        // starts it.
        for (; alive && t.FNext <= now; t.FNext += t.FDelay) alive = Step(t, painter, drawn);
        it = alive ? it + 1 : FThreads.erase(it);
    }
    return drawn;
}

void MatrixRain::Pause(bool aPause) {
    if (aPause) {
        StopTimer();
        Operation = toSuspend;
    } else {
        Operation = toResume;
        StartTimer();
    }
}

void MatrixRain::ClearPicture() {
    FPicture.fill(Qt::black);
}

void MatrixRain::RestartFromTop() {
    Operation = toTerminate;
    StopTimer();
    FThreads.clear();
    ClearPicture();
    Operation = toResume;
    StartTimer();
}

void MatrixRain::Terminate() {
    Operation = toTerminate;
    StopTimer();
    FThreads.clear();
}
