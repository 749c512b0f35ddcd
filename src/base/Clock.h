// The program's clock: every "now" and "today" comes from here, so that due dates, log days and
// send windows can be tested for any moment without waiting.
#pragma once

#include <QDate>
#include <QDateTime>

#include <functional>

namespace quillo {

using ClockFunction = std::function<QDateTime()>;

QDateTime Now();
QDate Today();

// Replaces the clock; an empty function restores the system clock.
void SetClock(ClockFunction clock);

// Pins the clock for the life of the object (tests).
class ScopedClock {
  public:
    explicit ScopedClock(const QDateTime& fixed);
    explicit ScopedClock(ClockFunction clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace quillo
