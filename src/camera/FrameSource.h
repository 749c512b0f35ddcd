// Where the capture window gets its pictures from: a camera of the system, or frames a test makes;
// and the camera the whole program uses.
#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

// A source of live frames. The window starts and stops it and keeps the latest frame it sent.
class TFrameSource : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    // The cameras, in the system's order.
    virtual QStringList cameras() const = 0;
    // Starts the live picture of the camera at aIndex in cameras(); false when it cannot.
    virtual bool start(int aIndex) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;

  Q_SIGNALS:
    // A new live frame.
    void frameReady(const QImage& aFrame);
    // The camera stopped on its own (unplugged, taken by another program); aWhy says why.
    void failed(const QString& aWhy);
};

namespace quillo {

// The frame source of the run: the system's cameras through Qt Multimedia, or, with the
// environment variable QUILLO_TEST_CAMERA set (tests and walks only), a generated test
// picture; tests put in their own through SetFrameSourceFactory.
std::unique_ptr<TFrameSource> MakeFrameSource(QObject* aParent = nullptr);
// Replaces how sources are made; an empty function brings the default back.
void SetFrameSourceFactory(std::function<std::unique_ptr<TFrameSource>(QObject*)> aFactory);
// The names of the cameras the run's source offers.
QStringList CameraNames();

// The camera the program uses: a position in CameraNames(), shared by the capture window and
// the application settings; choosing one in either changes it for both.
class TCameraChoice : public QObject {
    Q_OBJECT
  public:
    int index() const { return FIndex; }
    void setIndex(int aIndex);
    // The position to use with aCount cameras: the chosen one, else the first; -1 with none.
    int usable(int aCount) const;

  Q_SIGNALS:
    void indexChanged(int aIndex);

  private:
    int FIndex = -1;
};
TCameraChoice& CameraChoice();

}  // namespace quillo
