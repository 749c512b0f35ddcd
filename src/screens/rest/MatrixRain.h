// The falling columns of the Matrix rest screen and the picture they draw, without a window:
// every column advances when its own delay has passed on the program's clock, driven by one
// timer of the screen.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRandomGenerator>
#include <QRegion>
#include <QString>

#include <array>

// The mode every column obeys.
enum TThreadOperation { toNothing, toSuspend, toResume, toTerminate };

// One falling column: its x position, the line it draws next, how long it waits between two
// lines, and the colour of its next character.
class TMatrixThread {
  public:
    TMatrixThread(int aCl, int aDelay, qint64 aNext) : FCl(aCl), FDelay(aDelay), FNext(aNext) {}
    int Ln() const { return FLn; }
    int Cl() const { return FCl; }
    int Delay() const { return FDelay; }
    int CorInt = 0;

  private:
    friend class MatrixRain;
    int FLn = 0;
    int FCl;
    int FDelay;
    qint64 FNext;  // when it draws next, in milliseconds of the program's clock
};

class MatrixRain {
  public:
    static constexpr int kMostThreads = 50;
    static constexpr int kStartIntervalMs = 40;  // the thread start timer
    static constexpr int kColumnStep = 10;
    static constexpr int kLineStep = 12;
    static constexpr int kStopMargin = 85;  // the message strip's height
    static constexpr std::array<int, 4> kDelays{80, 30, 50, 120};
    static const std::array<QColor, 4> cor;
    static const QString c;

    explicit MatrixRain(QSize aSize = {}, quint32 aSeed = QRandomGenerator::global()->generate());

    // A new, black picture of aSize and its columns; running columns are dropped.
    void Resize(QSize aSize);
    void setFont(const QFont& aFont);

    // The thread start timer: it starts one column every 40 ms from now while it runs.
    void StartTimer();
    void StopTimer();
    bool TimerActive() const { return FTimerActive; }

    // Everything due by now: new columns, and one line more of each column whose delay has
    // passed. Nothing at all while the computer is suspended. Returns what was drawn.
    QRegion Advance();

    // "Pausar" (aPause) and "Rodar": the start timer stops and the columns stay where they
    // are; or new columns start again and the paused ones go on.
    void Pause(bool aPause);
    bool Paused() const { return Operation == toSuspend; }
    // "Limpar e Reiniciar do ponto onde parou": only the picture is cleared.
    void ClearPicture();
    // "Limpar e Reiniciar do Topo": the columns end, the picture is cleared and columns
    // start again from the top.
    void RestartFromTop();
    // Every column ends and nothing more starts (the screen is closing or hiding).
    void Terminate();

    TThreadOperation Operation = toNothing;
    int quant_threads() const { return int(FThreads.size()); }
    int total_cls() const { return int(cls.size()); }
    const QList<TMatrixThread>& threads() const { return FThreads; }
    const TMatrixThread* FThread() const { return FThreads.isEmpty() ? nullptr : &FThreads.last(); }
    const QImage& picture() const { return FPicture; }
    // The lowest line a column draws on.
    int StopLine() const { return FPicture.height() - kStopMargin; }

    QList<int> cls;  // x of each column

  private:
    static qint64 NowMs();
    void StartThread(qint64 aWhen);
    // Draws the next character of aThread; false once it has passed the stop line.
    bool Step(TMatrixThread& aThread, QPainter& aPainter, QRegion& aDrawn);

    QImage FPicture;
    QFont FFont;
    QRandomGenerator FRandom;
    QList<TMatrixThread> FThreads;
    bool FTimerActive = false;
    qint64 FNextStart = 0;
};
