/*
 * Tests the locale-dependent text conversions. Display dates and times follow the current locale,
 * while the file forms from ShortDateText and LongTimeText stay dd/MM/yyyy and HH:mm:ss under any
 * locale. FloatToText and TextToFloat use the locale's decimal separator and no group separators,
 * and TextToInt accepts only signed 32-bit decimals. TextToDate and TextToTime read back the file
 * forms, the display forms and the locale's short forms. ScopedLocale and ScopedClock swap the
 * process locale and the clock for one scope, so the results do not depend on the machine.
 */
#include "Clock.h"
#include "LocaleText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillo;
using quillo::test::ScopedLocale;

namespace {
// The locales dates are tested under: the users', two with other orders and two-digit
// years (and AM/PM), and the C locale.
const QLocale kLocales[] = {QLocale(QLocale::Portuguese, QLocale::Brazil),
                            QLocale(QLocale::English, QLocale::UnitedStates),
                            QLocale(QLocale::German, QLocale::Germany), QLocale::c()};
}  // namespace

TEST(LocaleText, DisplayFormatsHaveNoTimeZone) {
    // These first checks expect the locale the tests start under. Under en_US the same calls
    // switch to 12-hour time with AM/PM and to month-first dates with two-digit years, so 25
    // December 2015 becomes "12/25/15".
    EXPECT_EQ(DisplayDateFormat(), "dd/MM/yyyy");
    EXPECT_EQ(DisplayTimeFormat(), "HH:mm:ss");
    EXPECT_EQ(DisplayDateText(QDate(2015, 12, 25)), "25/12/2015");
    EXPECT_EQ(DisplayTimeText(QTime(14, 3, 7)), "14:03:07");
    ScopedLocale american(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(DisplayTimeText(QTime(14, 3, 7)).startsWith("2:03:07"))
        << DisplayTimeText(QTime(14, 3, 7)).toStdString();
    EXPECT_TRUE(DisplayTimeText(QTime(14, 3, 7)).endsWith("PM"))
        << DisplayTimeText(QTime(14, 3, 7)).toStdString();
    EXPECT_EQ(DisplayDateText(QDate(2015, 12, 25)), "12/25/15");
}

TEST(LocaleText, FilesGetTheWindowsProgramsDatesAndTimesWhateverTheLocale) {
    // All four locales, C included, must give the same zero-padded day-first date and 24-hour
    // time, because files are read whatever the reader's locale.
    for (const QLocale& locale : kLocales) {
        ScopedLocale scoped(locale);
        SCOPED_TRACE(locale.name().toStdString());
        EXPECT_EQ(ShortDateText(QDate(2015, 3, 7)), "07/03/2015");
        EXPECT_EQ(ShortDateText(QDate(2025, 12, 31)), "31/12/2025");
        EXPECT_EQ(LongTimeText(QTime(9, 5, 3)), "09:05:03");
        EXPECT_EQ(LongTimeText(QTime(21, 0, 0)), "21:00:00");
    }
}

TEST(LocaleText, FloatToTextGeneralFormat) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {2.5, "2,5"},
        {-0.125, "-0,125"},
        {100.0, "100"},
        {1.0 / 3.0, "0,333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {1.5e-7, "1,5E-7"},
        {0.00001, "0,00001"},
        {-2.5e-6, "-2,5E-6"},
        {0.1 + 0.2, "0,3"},
    };
    // Output keeps up to fifteen significant digits: 1/3 gives fifteen threes, and 0.1 + 0.2
    // rounds to "0,3". Large and very small values take an "E" exponent with no plus sign or
    // padding, such as "1E15" and "1,5E-7", while 0.00001 stays plain.
    for (const auto& c : cases)
        EXPECT_EQ(FloatToText(c.value), QString::fromUtf8(c.text)) << c.value;

    ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FloatToText(2.5), "2.5");
    EXPECT_EQ(FloatToText(1234567.5), "1234567.5");  // never a thousands separator
}

TEST(LocaleText, TextToFloatAcceptsOnlyTheLocaleForm) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"2,5", 2.5},      {" -1,5 ", -1.5}, {"+3", 3.0},  {"1E3", 1000.0},
        {"1,5e-2", 0.015}, {",5", 0.5},      {"7,", 7.0},  {"2.5", {}},
        {"1.000,5", {}},   {"abc", {}},      {"", {}},     {"inf", {}},
        {"nan", {}},       {"1E", {}},       {"1,5x", {}}, {"1E999", {}},
    };
    // Only the locale's decimal comma is accepted. A sign, surrounding blanks, a missing integer
    // or fraction part and an E exponent are allowed. A dot, group separators, inf and nan, a bare
    // "E", trailing text and overflow such as 1E999 all give nullopt.
    for (const auto& c : cases)
        EXPECT_EQ(TextToFloat(QString::fromUtf8(c.text)), c.value) << c.text;

    ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    // Under en_US the roles swap: the dot is read and the comma is rejected.
    EXPECT_EQ(TextToFloat(u"2.5"), 2.5);
    EXPECT_EQ(TextToFloat(u"2,5"), std::nullopt);
}

TEST(LocaleText, FloatTextRoundTrips) {
    // 99999999999999.9 has fifteen significant digits, the most the text form keeps.
    // EXPECT_DOUBLE_EQ tolerates a few units in the last place.
    for (double v : {2.5, -7.25, 1e20, 1.5e-7, 0.00001, 123456.789, 99999999999999.9}) {
        const auto back = TextToFloat(FloatToText(v));
        ASSERT_TRUE(back.has_value()) << v;
        EXPECT_DOUBLE_EQ(*back, v);
    }
}

TEST(LocaleText, TextToIntIsSigned32BitDecimal) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+3", 3},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", {}},
        {"99999999999999999999", {}},
        {"1,5", {}},
        {"", {}},
        {"-", {}},
        {"0x10", {}},
    };
    // The accepted range is the int limits. The minimum is written as -2147483647 - 1 because
    // 2147483648 does not fit in int before the negation. One past the maximum, twenty digits, a
    // comma, a lone sign and hex all give nullopt.
    for (const auto& c : cases) EXPECT_EQ(TextToInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(LocaleText, DatesAndTimesAreReadLeniently) {
    // Two-digit years of older files fall within fifty years of today.
    ScopedClock clock(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    for (const QLocale& locale : kLocales) {
        ScopedLocale scoped(locale);
        SCOPED_TRACE(locale.name().toStdString());
        // What this program writes in files, and shows, reads back as it was.
        for (const QDate d :
             {QDate(2015, 3, 7), QDate(2025, 3, 7), QDate(2015, 12, 31), QDate(1990, 11, 1)}) {
            // Each date must survive the file form, the display form and the locale's own short
            // form. The en_US and de_DE short forms use two-digit years, which the fixed clock
            // resolves.
            EXPECT_EQ(TextToDate(ShortDateText(d)), d) << ShortDateText(d).toStdString();
            EXPECT_EQ(TextToDate(DisplayDateText(d)), d) << DisplayDateText(d).toStdString();
            // Earlier versions wrote the locale's own short date.
            const QString own = locale.toString(d, locale.dateFormat(QLocale::ShortFormat));
            EXPECT_EQ(TextToDate(own), d) << own.toStdString();
        }
        for (const QTime t :
             {QTime(9, 5, 3), QTime(0, 0, 0), QTime(12, 30, 0), QTime(23, 59, 59)}) {
            EXPECT_EQ(TextToTime(LongTimeText(t)), t) << LongTimeText(t).toStdString();
            EXPECT_EQ(TextToTime(DisplayTimeText(t)), t) << DisplayTimeText(t).toStdString();
            const QString own = locale.toString(t, QLocale::ShortFormat);
            // A locale's short time may drop the seconds, so the expected value is whatever
            // QLocale itself reads back, not t.
            EXPECT_EQ(TextToTime(own), locale.toTime(own, QLocale::ShortFormat))
                << own.toStdString();
        }
        // The Windows program's forms, whatever the locale.
        EXPECT_EQ(TextToDate(u"07/03/2025"), QDate(2025, 3, 7));
        EXPECT_EQ(TextToDate(u"7/3/2025"), QDate(2025, 3, 7));
        EXPECT_EQ(TextToDate(u" 31/12/2015 "), QDate(2015, 12, 31));
        EXPECT_EQ(TextToTime(u"09:05:03"), QTime(9, 5, 3));
        EXPECT_EQ(TextToTime(u"9:05:03"), QTime(9, 5, 3));
        EXPECT_EQ(TextToTime(u"14:30"), QTime(14, 30, 0));
        // Not dates or times.
        for (const char* bad : {"31/02/2015", "None", "", "0", "lixo", "07/03/2015 x"})
            EXPECT_EQ(TextToDate(QString::fromUtf8(bad)), std::nullopt) << bad;
        // Rejected times include hour 24, minute 60, hour 13 with PM, an unknown suffix, empty
        // text and a bare digit. A valid date followed by extra text is rejected as well.
        for (const char* bad : {"24:00:00", "x", "", "0", "9:60:00", "13:05:03 PM", "9:05:03 XM"})
            EXPECT_EQ(TextToTime(QString::fromUtf8(bad)), std::nullopt) << bad;
    }
    ScopedLocale american(QLocale(QLocale::English, QLocale::UnitedStates));
    // en_US reads month first; 12 AM maps to hour 0, and a lower-case "pm" is accepted.
    EXPECT_EQ(TextToDate(u"3/7/15"), QDate(2015, 3, 7));  // month first, as en_US writes it
    EXPECT_EQ(TextToTime(u"12:05:03 AM"), QTime(0, 5, 3));
    EXPECT_EQ(TextToTime(u"9:05:03 pm"), QTime(21, 5, 3));
    ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    // German dotted dates with two-digit years: "25" gives 2025 and "90" gives 1990 under the 2025
    // clock.
    EXPECT_EQ(TextToDate(u"07.03.25"), QDate(2025, 3, 7));
    EXPECT_EQ(TextToDate(u"7.3.90"), QDate(1990, 3, 7));
}
