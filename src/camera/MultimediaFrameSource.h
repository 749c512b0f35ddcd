// The live frames of the system's cameras through Qt Multimedia (GStreamer on Debian).
#pragma once

#include "FrameSource.h"

#include <QMediaCaptureSession>
#include <QVideoSink>

#include <memory>

class QCamera;

class TMultimediaFrameSource : public TFrameSource {
    Q_OBJECT
  public:
    explicit TMultimediaFrameSource(QObject* aParent = nullptr);
    ~TMultimediaFrameSource() override;

    QStringList cameras() const override;
    bool start(int aIndex) override;
    void stop() override;
    bool active() const override;

  private:
    QMediaCaptureSession FSession;
    QVideoSink FSink;
    std::unique_ptr<QCamera> FCamera;
};
