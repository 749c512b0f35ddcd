// Drives the capture window a screen opens modally, as a user would, with generated frames.
#pragma once

#include "CameraCapture.h"
#include "FrameSource.h"
#include "PatternFrameSource.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Generated frames for every capture window while it lives.
class ScopedPatternCamera {
  public:
    ScopedPatternCamera() {
        quillo::SetFrameSourceFactory(
            [](QObject* aParent) { return std::make_unique<TPatternFrameSource>(aParent); });
    }
    ~ScopedPatternCamera() { quillo::SetFrameSourceFactory({}); }
};

// Runs aDrive on the capture window once it is shown; a window aDrive leaves open is closed,
// so that a test never waits on it.
inline void WhenTheCameraOpens(std::function<void(TfrmCamCap&)> aDrive) {
    QTimer::singleShot(0, [aDrive] {
        auto* window = qobject_cast<TfrmCamCap*>(QApplication::activeModalWidget());
        if (!window) {
            ADD_FAILURE() << "no capture window";
            return;
        }
        aDrive(*window);
        if (window->isVisible()) window->reject();
    });
}

// Switches the camera on and takes aCount photos.
inline void TakePhotos(TfrmCamCap& aWindow, int aCount) {
    aWindow.btnLigar->click();
    for (int i = 0; i < aCount; ++i) aWindow.btnTirarFoto->click();
}
