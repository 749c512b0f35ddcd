#include "LocaleText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillo;
using quillo::test::ScopedLocale;

TEST(LocaleText, DateAndTimeFormatsHaveNoTimeZone) {
    EXPECT_EQ(ShortDateFormat(), "dd/MM/yyyy");
    EXPECT_EQ(LongTimeFormat(), "HH:mm:ss");
    EXPECT_EQ(ShortDateText(QDate(2015, 12, 25)), "25/12/2015");
    EXPECT_EQ(LongTimeText(QTime(14, 3, 7)), "14:03:07");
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
    for (const auto& c : cases)
        EXPECT_EQ(TextToFloat(QString::fromUtf8(c.text)), c.value) << c.text;

    ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TextToFloat(u"2.5"), 2.5);
    EXPECT_EQ(TextToFloat(u"2,5"), std::nullopt);
}

TEST(LocaleText, FloatTextRoundTrips) {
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
    for (const auto& c : cases) EXPECT_EQ(TextToInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(LocaleText, DatesAndTimesAreReadLeniently) {
    EXPECT_EQ(TextToDate(u"07/03/2015"), QDate(2015, 3, 7));
    EXPECT_EQ(TextToDate(u"7/3/2015"), QDate(2015, 3, 7));
    EXPECT_EQ(TextToDate(u"31/12/2015"), QDate(2015, 12, 31));
    EXPECT_EQ(TextToDate(u"31/02/2015"), std::nullopt);
    EXPECT_EQ(TextToDate(u"None"), std::nullopt);
    EXPECT_EQ(TextToDate(u""), std::nullopt);
    EXPECT_EQ(TextToTime(u"9:05:00"), QTime(9, 5, 0));
    EXPECT_EQ(TextToTime(u"14:30"), QTime(14, 30, 0));
    EXPECT_EQ(TextToTime(u"24:00:00"), std::nullopt);
    EXPECT_EQ(TextToTime(u"x"), std::nullopt);
    ScopedLocale american(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TextToDate(u"3/7/2015"), QDate(2015, 3, 7));
}
