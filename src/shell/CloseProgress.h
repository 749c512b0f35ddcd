// The close splash: one line per step of the shutdown, with a progress bar.
#pragma once

#include <QStringList>

class TformSplash;

class TCloseProgress {
  public:
    // aLines is emptied and then receives every line; the splash shows only when aShow.
    TCloseProgress(bool aShow, QStringList& aLines);
    ~TCloseProgress();
    TCloseProgress(const TCloseProgress&) = delete;
    TCloseProgress& operator=(const TCloseProgress&) = delete;

    void Line(const QString& aLine);
    void Progress(int aValue);
    void Work(const QString& aInfo);

  private:
    TformSplash* FSplash = nullptr;
    QStringList& FLines;
};
