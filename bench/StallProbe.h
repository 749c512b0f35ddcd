// The window thread's longest stall: the widest gap between the ticks of a 10 ms timer.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace bench {

// The longest gap, in ms, between the ticks of a 10 ms timer while aWork runs from the event
// loop and until aDone says it is over (at most ten minutes).
inline double LongestStallMs(const std::function<void()>& aWork,
                             const std::function<bool()>& aDone) {
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.nsecsElapsed());
        since.restart();
    });
    bool started = false;
    since.start();
    tick.start();
    QTimer::singleShot(20, [&] {
        aWork();
        started = true;
    });
    QElapsedTimer limit;
    limit.start();
    while ((!started || !aDone()) && limit.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    longest = std::max(longest, since.nsecsElapsed());
    return double(longest) / 1e6;
}

}  // namespace bench
