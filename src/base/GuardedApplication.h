// An application class that hands every exception escaping an event handler to the exception
// handler, instead of letting it unwind through Qt and end the program.
#pragma once

#include "Exceptions.h"

#include <QEvent>
#include <QObject>

// Use GuardedApplication<QApplication> in the programs and GuardedApplication<QCoreApplication>
// in tools and tests.
template <class App>
class GuardedApplication : public App {
  public:
    using App::App;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return App::notify(receiver, event);
        } catch (...) {
            quillo::ExceptionHandler().AppException(std::current_exception());
            return false;
        }
    }
};
