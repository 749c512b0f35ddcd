/*
 * Turns Qt Multimedia cameras into TFrameSource frames. A capture session sends the camera's video
 * into a sink owned by this object, and each valid frame the sink gets is converted to a QImage
 * and emitted while a camera is set. start builds a new QCamera for the chosen device. stop, or a
 * camera error, tears that camera down, and an error is also reported through failed.
 */
#include "MultimediaFrameSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QVideoFrame>

TMultimediaFrameSource::TMultimediaFrameSource(QObject* aParent) : TFrameSource(aParent) {
    FSession.setVideoSink(&FSink);
    connect(&FSink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& aFrame) {
        // Frames that arrive after stop, when FCamera is already gone, are dropped.
        if (!FCamera || !aFrame.isValid()) return;
        const QImage image = aFrame.toImage();
        if (!image.isNull()) Q_EMIT frameReady(image);
    });
}

TMultimediaFrameSource::~TMultimediaFrameSource() {
    stop();
    // The sink goes before the session: the session must not keep it.
    FSession.setVideoSink(nullptr);
}

QStringList TMultimediaFrameSource::cameras() const {
    QStringList names;
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) names << device.description();
    return names;
}

bool TMultimediaFrameSource::start(int aIndex) {
    // Any running camera is stopped first, so calling start again switches cameras.
    stop();
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (aIndex < 0 || aIndex >= devices.size()) return false;
    FCamera = std::make_unique<QCamera>(devices.at(aIndex));
    connect(FCamera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error aError, const QString& aText) {
                if (aError == QCamera::NoError) return;
                stop();
                Q_EMIT failed(aText);
            });
    FSession.setCamera(FCamera.get());
    FCamera->start();
    return true;
}

void TMultimediaFrameSource::stop() {
    if (!FCamera) return;
    // The camera goes after the session has let it go; a queued error must not find it.
    std::unique_ptr<QCamera> camera = std::move(FCamera);
    camera->disconnect(this);
    camera->stop();
    FSession.setCamera(nullptr);
}

bool TMultimediaFrameSource::active() const {
    // True as soon as start has succeeded, before any frame has arrived.
    return FCamera != nullptr;
}
