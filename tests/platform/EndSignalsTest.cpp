// The signals that ask the program to end arrive through the event loop instead of ending
// the process on the spot.
#include "EndSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

TEST(EndSignals, TermIntAndHupArriveThroughTheEventLoop) {
    EndSignals watch;
    ASSERT_TRUE(watch.watching());
    QSignalSpy asked(&watch, &EndSignals::endRequested);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        asked.clear();
        ASSERT_EQ(::raise(s), 0);  // would end this test program without the watch
        EXPECT_TRUE(asked.isEmpty()) << "the handler itself does nothing but note it";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 3000)) << s;
        EXPECT_EQ(asked.takeFirst().at(0).toInt(), s);
    }
}
