#pragma once

#include "Exceptions.h"

#include <QEvent>
#include <QObject>

// An application class whose event delivery hands every exception that escapes an event
// handler to the exception handler, instead of letting it unwind through Qt (which ends
// the program). Use GuardedApplication<QApplication> in the programs and
// GuardedApplication<QCoreApplication> in tools and tests.
template <class App>
class GuardedApplication : public App {
  public:
    using App::App;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return App::notify(receiver, event);
        } catch (...) {
            ExceptionHandler().AppException(std::current_exception());
            return false;
        }
    }
};
