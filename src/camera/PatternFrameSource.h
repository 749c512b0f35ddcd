// A camera that is not there: generated frames for tests and for walking the capture window on a
// machine without a camera.
#pragma once

#include "FrameSource.h"

#include <QTimer>

class TPatternFrameSource : public TFrameSource {
    Q_OBJECT
  public:
    explicit TPatternFrameSource(QObject* aParent = nullptr);

    QStringList cameras() const override;
    bool start(int aIndex) override;
    void stop() override;
    bool active() const override { return FTimer.isActive(); }

    // The picture of frame aNumber: a colour that changes with it and its number written on it.
    static QImage Frame(int aNumber, const QSize& aSize = {640, 480});

  private:
    QTimer FTimer;
    int FNumber = 0;
};
