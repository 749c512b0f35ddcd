// A camera for tests: its list of cameras is given, and the frames it sends are those the test
// feeds it.
#pragma once

#include "FrameSource.h"

#include <QColor>

class TFedFrameSource : public TFrameSource {
  public:
    explicit TFedFrameSource(QStringList aCameras, QObject* aParent = nullptr)
        : TFrameSource(aParent), FCameras(std::move(aCameras)) {}

    QStringList cameras() const override { return FCameras; }
    bool start(int aIndex) override {
        started << aIndex;
        FActive = aIndex >= 0 && aIndex < FCameras.size() && !refuse;
        return FActive;
    }
    void stop() override { FActive = false; }
    bool active() const override { return FActive; }

    // Sends a frame of aSize in a colour of its own.
    void feed(const QSize& aSize = {320, 240}, int aShade = 0) {
        QImage frame(aSize, QImage::Format_RGB32);
        frame.fill(QColor::fromHsv((aShade * 50) % 360, 200, 200));
        Q_EMIT frameReady(frame);
    }
    void fail(const QString& aWhy) {
        FActive = false;
        Q_EMIT failed(aWhy);
    }

    QList<int> started;  // the camera of each start
    bool refuse = false;

  private:
    QStringList FCameras;
    bool FActive = false;
};
