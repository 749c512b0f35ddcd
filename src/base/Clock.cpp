/*
 * Keeps one replaceable clock function: Now calls it when one is set and falls back to the
 * system's current local time, and Today takes the date of that.
 */
#include "Clock.h"

namespace quillo {
namespace {
ClockFunction& currentClock() {
    static ClockFunction clock;
    return clock;
}
}  // namespace

QDateTime Now() {
    const ClockFunction& clock = currentClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

QDate Today() {
    return Now().date();
}

void SetClock(ClockFunction clock) {
    currentClock() = std::move(clock);
}

ScopedClock::ScopedClock(const QDateTime& fixed) {
    SetClock([fixed] { return fixed; });
}
ScopedClock::ScopedClock(ClockFunction clock) {
    SetClock(std::move(clock));
}
// Restores the system clock, not whatever clock was set before, so nested pins do not stack.
ScopedClock::~ScopedClock() {
    SetClock({});
}

}  // namespace quillo
