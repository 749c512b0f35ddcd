/*
 * Counts whole seconds since the last key press, mouse button press, mouse move, wheel turn or
 * touch start anywhere in the application. One filter object is built on the first call to
 * IdleSeconds and installed on the application, and each such event restarts its timer.
 */
#include "IdleWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace quillo {

namespace {
class InputWatch : public QObject {
  public:
    InputWatch() {
        FSince.start();
        // With no application object yet, no filter is installed and the count simply runs from
        // the first call.
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    }
    // Integer division drops the remainder: 1999 ms gives 1.
    qint64 idle() const { return FSince.elapsed() / 1000; }

  protected:
    bool eventFilter(QObject* aObject, QEvent* aEvent) override {
        switch (aEvent->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
                FSince.restart();
                break;
            default:
                break;
        }
        return QObject::eventFilter(aObject, aEvent);
    }

  private:
    QElapsedTimer FSince;
};
}  // namespace

qint64 IdleSeconds() {
    static InputWatch* watch = new InputWatch();  // lives as long as the application
    return watch->idle();
}

}  // namespace quillo
