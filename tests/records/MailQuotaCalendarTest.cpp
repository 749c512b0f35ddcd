/*
 * Tests TCtrlDataMan, which stores reminder bookings by date in hourly slots, caps each slot and
 * each day, and pushes a refused booking on to later dates. It writes each date to its own file in
 * a folder. Each test builds a calendar over a fresh temporary folder and drives it through
 * horaAdd, GetDataForID, BookForID or horaRelease. It then reads back the current date (p_DataAtu)
 * and its current slot (p_HoraAtu), which lookups such as dataFind and ctrlHoraFind move as a side
 * effect. Limits, hooks and the quiet-hours window are set on the calendar and are expected to
 * reach dates it already holds.
 */
#include "MailQuotaCalendar.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::test::LogCapture;

namespace {
// Each test gets its own temporary folder, removed with the fixture, and a log capture whose lines
// can be counted.
class Calendario : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    LogCapture log;
};
}  // namespace

TEST_F(Calendario, HourAndDayLimitsMoveRemindersToLaterDates) {
    TCtrlDataMan cal(dir.path());
    QList<int> hourRefusals;
    QStringList refused;
    // The hour hook receives the hour limit, so with the default of 1 the list below holds a
    // single 1.
    cal.set_p_OnMaxMailHoraFind([&](int n) { hourRefusals << n; });
    cal.set_p_DoOnHoraAddNegado(
        [&](const QString& d, const QString& h) { refused << d + " " + h; });

    // 14:30 is filed under the 14:00:00 slot, so with one booking an hour, 14:45 on the same date
    // is refused (-1) and both hooks fire once.
    EXPECT_GE(cal.horaAdd("10/03/2015", "14:30:00", "emp1"), 0);
    EXPECT_EQ(cal.p_DataAtu()->p_HoraAtu()->p_Hora(), "14:00:00");
    EXPECT_EQ(cal.horaAdd("10/03/2015", "14:45:00", "emp2"), -1);
    EXPECT_EQ(hourRefusals, QList<int>{1});
    EXPECT_EQ(refused, QStringList{"10/03/2015 14:45:00"});
    // GetDataForID retries a refused booking on the following dates and returns the date that took
    // it, here the 11th.
    EXPECT_EQ(cal.GetDataForID("10/03/2015", "14:45:00", "emp2"), "11/03/2015");

    // 9:05 books slot 9, which is not slot 19.
    EXPECT_GE(cal.horaAdd("10/03/2015", "9:05:00", "emp3"), 0);
    EXPECT_GE(cal.horaAdd("10/03/2015", "19:00:00", "emp4"), 0);
    TCtrlData* day = cal.p_DataAtu();
    // A time is matched to its slot by hour alone, so 9:59:59 finds emp3 in slot 9 while 19:00:00
    // does not.
    EXPECT_EQ(day->ctrlHoraIDFind("9:59:59", "emp3"), 0);
    EXPECT_EQ(day->ctrlHoraIDFind("19:00:00", "emp3"), -1);
    // The 10th holds 14:30, 9:05 and 19:00; the refused 14:45 went to the 11th, so the count is 3.
    EXPECT_EQ(day->ctrlMaxMailFind(), 3);

    // Fill the day to its limit of 6: it becomes unavailable and reminders move on.
    for (const char* h : {"1:00:00", "2:00:00", "3:00:00"})
        EXPECT_GE(cal.horaAdd("10/03/2015", h, "x"), 0);
    // Three more bookings bring the 10th to 6, the default daily limit, and the date reports
    // Indisponivel.
    EXPECT_EQ(cal.VerificarData("10/03/2015"), TCtrlDataMan::Indisponivel());
    EXPECT_EQ(cal.GetDataForID("10/03/2015", "5:00:00", "emp5"), "11/03/2015");
    // The 11th already holds emp2 at 14h, so with one an hour emp6 skips it and lands on the 12th.
    EXPECT_EQ(cal.GetDataForID("10/03/2015", "14:00:00", "emp6"),
              "12/03/2015");  // 11/03 14h is taken
}

// Asking about a date reports it free without adding it to memory or writing a file for it.
TEST_F(Calendario, UnknownDatesAreAvailableAndNotCreated) {
    TCtrlDataMan cal(dir.path());
    EXPECT_EQ(cal.VerificarData("01/01/2030"), TCtrlDataMan::Disponivel());
    EXPECT_EQ(cal.dataFind("01/01/2030"), -1);
    EXPECT_EQ(cal.p_Count(), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(Calendario, FreeHoursAndTheDocument) {
    {
        // The inner scope destroys the first calendar before the second one reads the folder.
        TCtrlDataMan cal(dir.path());
        // A limit of 2 lets jo_ana and jo_bia share slot 10 on the 7th.
        cal.set_p_MaxEmailHora(2);
        ASSERT_EQ(cal.GetDataForID("07/03/2015", "10:15:00", "jo_ana"), "07/03/2015");
        cal.GetDataForID("07/03/2015", "10:20:00", "jo_bia");
        ASSERT_TRUE(cal.save());
        // The file name is year_month_day without leading zeros, plus the .iniEx extension.
        EXPECT_TRUE(QFile::exists(dir.filePath("2015_3_7.iniEx")));
    }
    // Limits are not restored from the file: the reopened date carries the calendar's defaults.
    TCtrlDataMan cal(dir.path());  // limits 1 and 6, stored ones replaced
    ASSERT_EQ(cal.dataFind("07/03/2015"), 0);
    TCtrlData* day = cal.p_DataAtu();
    EXPECT_EQ(day->p_MaxEmailHora(), 1);
    EXPECT_EQ(day->p_MaxEmailDia(), 6);
    ASSERT_EQ(day->p_Count(), 1);
    // A slot keeps times and ids as parallel lists in booking order.
    EXPECT_EQ(day->horas()[0]->p_Horas(), (QStringList{"10:15:00", "10:20:00"}));
    EXPECT_EQ(day->horas()[0]->p_Ids(), (QStringList{"jo_ana", "jo_bia"}));
    QStringList expected;
    // HorasDisp lists each whole hour that has no slot yet, as unpadded "H:00:00", so only 10 is
    // missing.
    for (int h = 0; h < 24; ++h)
        if (h != 10) expected << QString("%1:00:00").arg(h);
    EXPECT_EQ(day->HorasDisp(), expected);
}

TEST_F(Calendario, ADailyLimitOfZeroStopsTheSearch) {
    TCtrlDataMan cal(dir.path());
    // With no room on any day, GetDataForID gives up at once, returns the asked date, creates no
    // date and logs the reason once.
    cal.set_p_MaxEmailDia(0);
    EXPECT_EQ(cal.GetDataForID("10/03/2015", "14:00:00", "emp"), "10/03/2015");
    EXPECT_EQ(cal.p_Count(), 0);
    EXPECT_EQ(log.count("limite diário de emails é 0"), 1);
    // FileNameOf drops leading zeros: 07/03/2015 becomes 2015_3_7.
    EXPECT_EQ(TCtrlData::FileNameOf("07/03/2015"), "2015_3_7");
}

TEST_F(Calendario, ManyRemindersFromOneDateFillTheFollowingDatesInOrder) {
    TCtrlDataMan cal(dir.path());
    // Each 14h request finds 14h taken on every earlier date, so request i lands i days after the
    // 10th: emp0 on 10/03, emp1 on 11/03, and so on.
    cal.set_p_MaxEmailDia(3);
    QDate expected(2015, 3, 10);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(cal.GetDataForID("10/03/2015", "14:00:00", QString("emp%1").arg(i)),
                  expected.toString("dd/MM/yyyy"));
        expected = expected.addDays(1);
    }
    // Other hours still find room on the first dates, up to the daily limit.
    EXPECT_EQ(cal.GetDataForID("10/03/2015", "9:00:00", "a"), "10/03/2015");
    EXPECT_EQ(cal.GetDataForID("10/03/2015", "10:00:00", "b"), "10/03/2015");
    // The 11th holds only emp1's 14h, so 11h fits there.
    EXPECT_EQ(cal.GetDataForID("10/03/2015", "11:00:00", "c"), "11/03/2015");  // 10/03 is full now
}

TEST_F(Calendario, ABookingInsideTheQuietHoursTakesTheFirstFreeSlotAfterThem) {
    // Each case gives the asked time, the date booked and the slot that must hold the id.
    const struct {
        const char* hora;
        const char* data;  // booked
        const char* slot;
    } cases[] = {{"23:00:00", "11/03/2015", "8:00:00"},  // the next morning
                 {"05:30:00", "10/03/2015", "8:00:00"},  // later the same morning
                 {"22:00:00", "11/03/2015", "9:00:00"},  // 8h of the 11th is taken
                 {"07:59:59", "10/03/2015", "9:00:00"},  // and 8h of the 10th, by the second
                 {"14:00:00", "10/03/2015", "14:00:00"}};
    TCtrlDataMan cal(dir.path());
    cal.set_p_MaxEmailHora(1);
    // The window runs from 22:00 to 08:00 across midnight. A booking inside it moves to the first
    // free slot from 8:00, on the next morning when the time falls after 22:00.
    cal.set_p_QuietHours({true, QTime(22, 0), QTime(8, 0)});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hora);
        const QString id = QStringLiteral("emp%1").arg(++n);
        // BookForID returns a TBooking whose data is the date that took the booking.
        const TBooking b = cal.BookForID("10/03/2015", c.hora, id);
        ASSERT_TRUE(b.booked());
        EXPECT_EQ(b.data, c.data);
        ASSERT_GE(cal.dataFind(c.data), 0);
        // dataFind above made that date current, so the slot lookup searches the booked date.
        EXPECT_GE(cal.p_DataAtu()->ctrlHoraIDFind(c.slot, id), 0);
    }
    // Off, a booking keeps its hour.
    cal.set_p_QuietHours({});
    EXPECT_EQ(cal.BookForID("12/03/2015", "23:00:00", "emp9").data, "12/03/2015");
}

TEST_F(Calendario, AGivenBackBookingFreesItsSlotAndItsDay) {
    TCtrlDataMan cal(dir.path());
    cal.set_p_MaxEmailDia(2);
    cal.set_p_MaxEmailHora(1);
    EXPECT_EQ(cal.BookForID("10/03/2015", "10:00:00", "a").data, "10/03/2015");
    EXPECT_EQ(cal.BookForID("10/03/2015", "11:00:00", "b").data, "10/03/2015");
    // The 10th already has a and b, its limit of 2, so c goes to the 11th, and releasing c on the
    // 10th fails.
    EXPECT_EQ(cal.BookForID("10/03/2015", "10:00:00", "c").data, "11/03/2015");  // day full
    EXPECT_FALSE(cal.horaRelease("10/03/2015", "c"));
    // Releasing a frees its 10h slot and drops the day's count from 2 to 1, so d can take 10h on
    // the 10th.
    EXPECT_TRUE(cal.horaRelease("10/03/2015", "a"));
    EXPECT_EQ(cal.p_DataAtu()->ctrlMaxMailFind(), 1);
    EXPECT_EQ(cal.BookForID("10/03/2015", "10:00:00", "d").data, "10/03/2015");
    ASSERT_TRUE(cal.save());
    TCtrlDataMan again(dir.path());
    ASSERT_GE(again.dataFind("10/03/2015"), 0);
    EXPECT_EQ(again.p_DataAtu()->ctrlHoraIDFind("10:00:00", "a"), -1);
    EXPECT_GE(again.p_DataAtu()->ctrlHoraIDFind("10:00:00", "d"), 0);
    // The reloaded day holds b and d, with a gone.
    EXPECT_EQ(again.p_DataAtu()->ctrlMaxMailFind(), 2);
}

// Each booked time keeps its loan beside it: giving one back takes that loan's own time, also
// when another loan holds two bookings in the hour, and the pairs survive a save.
TEST_F(Calendario, AGivenBackBookingTakesItsOwnTime) {
    TCtrlDataMan cal(dir.path());
    // A limit of 5 lets all three bookings share slot 10.
    cal.set_p_MaxEmailHora(5);
    ASSERT_GE(cal.horaAdd("10/03/2015", "10:05:00", "a"), 0);
    ASSERT_GE(cal.horaAdd("10/03/2015", "10:40:00", "a"), 0);
    ASSERT_GE(cal.horaAdd("10/03/2015", "10:20:00", "b"), 0);
    // Releasing b removes 10:20 together with its id, so a's two times stay paired with a.
    ASSERT_TRUE(cal.horaRelease("10/03/2015", "b"));
    ASSERT_TRUE(cal.save());
    TCtrlDataMan again(dir.path());
    ASSERT_GE(again.dataFind("10/03/2015"), 0);
    // ctrlHoraFind selects the slot by hour and makes it the one p_HoraAtu returns.
    ASSERT_EQ(again.p_DataAtu()->ctrlHoraFind("10:00:00"), 0);
    const TCtrlHora& slot = *again.p_DataAtu()->p_HoraAtu();
    EXPECT_EQ(slot.p_Horas(), QStringList({"10:05:00", "10:40:00"}));
    EXPECT_EQ(slot.p_Ids(), QStringList({"a", "a"}));
}

// What the calendar is told later reaches the dates it already holds: new limits (an account
// changed during the run) and hooks taken away (a screen that closed).
TEST_F(Calendario, LimitsAndHooksSetLaterReachTheDatesInMemory) {
    TCtrlDataMan cal(dir.path());
    int calls = 0;
    cal.set_p_OnMaxMailHoraFind([&](int) { ++calls; });
    EXPECT_GE(cal.horaAdd("10/03/2015", "14:00:00", "a"), 0);
    // The default is one booking an hour, so b is refused and the hook counts one call.
    EXPECT_EQ(cal.horaAdd("10/03/2015", "14:10:00", "b"), -1);  // 1 an hour
    EXPECT_EQ(calls, 1);
    // An empty function clears the hook on the date created earlier as well.
    cal.set_p_OnMaxMailHoraFind({});
    EXPECT_EQ(cal.horaAdd("10/03/2015", "14:20:00", "c"), -1);
    EXPECT_EQ(calls, 1);  // the hook that went is not called
    // Raised limits reach the date already in memory, so d fits into the 14h slot that refused b
    // and c.
    cal.set_p_MaxEmailHora(500);
    cal.set_p_MaxEmailDia(12000);
    EXPECT_GE(cal.horaAdd("10/03/2015", "14:30:00", "d"), 0);
    ASSERT_GE(cal.dataFind("10/03/2015"), 0);
    EXPECT_EQ(cal.p_DataAtu()->p_MaxEmailHora(), 500);
    EXPECT_EQ(cal.p_DataAtu()->p_MaxEmailDia(), 12000);
}
