// The reminder settings: their defaults, their place in the app settings document, and the
// quiet hours across midnight.
#include "Document.h"
#include "ReminderSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::TQuietHours;
using quillo::TReminderSettings;

// The quiet window includes its start and excludes its end. When from is later than to, as with
// 22:00 to 08:00, it wraps past midnight, so 00:00 and 07:59:59 are inside while 21:59:59 and
// 08:00 are not. The lunch window, 12:00 to 13:30, is a plain same-day range.
TEST(ReminderSettings, QuietHoursMayRunPastMidnight) {
    const TQuietHours night{true, QTime(22, 0), QTime(8, 0)};
    const TQuietHours lunch{true, QTime(12, 0), QTime(13, 30)};
    const struct {
        const TQuietHours* quiet;
        QTime time;
        bool inside;
    } cases[] = {{&night, QTime(21, 59, 59), false}, {&night, QTime(22, 0), true},
                 {&night, QTime(0, 0), true},        {&night, QTime(7, 59, 59), true},
                 {&night, QTime(8, 0), false},       {&lunch, QTime(12, 30), true},
                 {&lunch, QTime(13, 30), false},     {&lunch, QTime(11, 0), false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.quiet->contains(c.time), c.inside) << c.time.toString().toStdString();
    // With on false, contains answers false even at 23:00, which lies inside the same night range.
    EXPECT_FALSE((TQuietHours{false, QTime(22, 0), QTime(8, 0)}).contains(QTime(23, 0)));
}

TEST(ReminderSettings, TheyLiveInTheAppSettingsDocumentAndDefaultToDigestAndQuietNights) {
    QTemporaryDir dir;
    const TReminderSettings defaults;
    EXPECT_EQ(defaults.courtesyDays, 0);
    EXPECT_TRUE(defaults.digest);
    EXPECT_TRUE(defaults.quiet.on);
    EXPECT_EQ(defaults.quiet.from, QTime(22, 0));
    EXPECT_EQ(defaults.quiet.to, QTime(8, 0));
    {
        // The scope object is given the defaults before each load, so whatever Reminders() reports
        // afterwards comes either from those defaults or from the document.
        quillo::ScopedReminderSettings unchanged(defaults);
        quillo::LoadReminderSettings(dir.path());  // no document: the defaults stand
        EXPECT_TRUE(quillo::Reminders().digest);
        EXPECT_EQ(quillo::Reminders().quiet.from, QTime(22, 0));
    }
    TReminderSettings mine;
    mine.courtesyDays = 2;
    mine.digest = false;
    // Every field of mine differs from the defaults, so each expectation below proves the value
    // was read from the document.
    mine.quiet = {false, QTime(21, 30), QTime(7, 0)};
    {
        // The settings go through a TIniManager on the same directory the load reads, named
        // "QuilloApp" with suffix ".iniEx", and are saved under "App Config".
        TIniManager ini(dir.path(), "QuilloApp", ".iniEx");
        quillo::WriteReminderSettings(ini, mine);
        ASSERT_TRUE(ini.Save("App Config"));
    }
    quillo::ScopedReminderSettings restore(defaults);
    quillo::LoadReminderSettings(dir.path());
    const TReminderSettings& read = quillo::Reminders();
    EXPECT_EQ(read.courtesyDays, 2);
    EXPECT_FALSE(read.digest);
    EXPECT_FALSE(read.quiet.on);
    EXPECT_EQ(read.quiet.from, QTime(21, 30));
    EXPECT_EQ(read.quiet.to, QTime(7, 0));
}
