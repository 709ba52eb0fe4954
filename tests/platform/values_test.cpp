// Value conversions: number and date-time text forms, reading texts back, and the clock.
#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <thread>

#include "platform/text/values.h"

namespace {

// Numbers are printed with at most 15 significant digits. Integral values get no decimal point,
// and -0 prints as 0. The exponent form starts at 1e15, and below 0.00001, which is the last plain
// case. An underflowing product prints as 0.
TEST(ValuesTest, NumberTextForm) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.1 + 0.2, "0.3"},
        {1234.5, "1234.5"},
        {100.0, "100"},
        {0.0, "0"},
        {-0.0, "0"},
        {-12.25, "-12.25"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012.34, "123456789012.34"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1e+15"},
        {1e20, "1e+20"},
        {0.00001, "0.00001"},
        {0.000001, "1e-06"},
        {-2.5e-7, "-2.5e-07"},
        {1e-300 * 1e-300, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToText(c.value), c.expected) << c.expected;

    // Ten additions of 0.1 give a value just under 1 in binary, which rounds to 1 at 15 digits.
    double sum = 0;
    for (int i = 0; i < 10; ++i) sum += 0.1;
    EXPECT_EQ(ToText(sum), "1") << "summed amounts carry no binary noise";
}

TEST(ValuesTest, OtherTextForms) {
    EXPECT_EQ(ToText(true), "真");
    EXPECT_EQ(ToText(false), "假");
    EXPECT_EQ(ToText(-42), "-42");
    // This integer is 2^53 + 1, which a double cannot hold, so it must be printed from the integer
    // itself, not through a double.
    EXPECT_EQ(ToText(9007199254740993LL), "9007199254740993");
    EXPECT_EQ(ToText(Bytes{'a', 'b', 0, 'c'}), "ab") << "bytes end at the first zero";
    EXPECT_EQ(ToText(Bytes{0xD6, 0xD0}), "中");
    EXPECT_EQ(ToText(static_cast<const char*>(nullptr)), "");
}

// Leading blanks are skipped and the longest number prefix is read. An incomplete exponent such as
// "1e" or "1e+" is ignored, so the value is 1. Only one sign is taken, full-width digits are not
// digits, and anything unreadable gives 0. Underflow gives 0, and overflow gives infinity with its
// sign.
TEST(ValuesTest, ToNumberReadsTheLongestNumberPrefix) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"12abc", 12}, {"abc", 0},       {"", 0},           {" 3.5", 3.5},  {"1e3", 1000},
        {"1e", 1},     {"1e+", 1},       {"1.5e2x", 150},   {"-3.5", -3.5}, {"+2", 2},
        {".5", 0.5},   {"5.", 5},        {".", 0},          {"-", 0},       {"--1", 0},
        {"- 1", 0},    {"  -1,234", -1}, {"12.50元", 12.5}, {"１２", 0},    {"8080", 8080},
        {"1e-400", 0}, {"007", 7},       {"0.1", 0.1},      {"1E2", 100},
    };
    for (const auto& c : cases) EXPECT_EQ(ToNumber(c.text), c.expected) << c.text;
    EXPECT_TRUE(std::isinf(ToNumber("1e400")));
    EXPECT_LT(ToNumber("-1e400"), 0);
}

// Decimals of up to 15 digits are read without the general parser, and must read exactly as it
// reads them.
TEST(ValuesTest, ToNumberReadsShortDecimalsAsTheFullParseDoes) {
    // Each round builds 1 to 15 random digits with a point at a random place, or none when the
    // place equals the digit count. Both signs are compared with std::from_chars. The fixed seed
    // makes every run test the same texts.
    std::mt19937_64 random(20121212);
    for (int i = 0; i < 100000; ++i) {
        const auto digits = static_cast<std::size_t>(1 + random() % 15);
        std::string text;
        for (std::size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
        const std::size_t point = random() % (digits + 1);
        if (point < digits) text.insert(point, ".");
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(ToNumber(text), expected) << text;
        ASSERT_EQ(ToNumber("-" + text), -expected) << text;
    }
}

// Values are truncated toward zero and then clamped to the int range, so ±1e20 give INT_MAX and
// INT_MIN.
TEST(ValuesTest, ToIntegerTruncatesAndClamps) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"3.9", 3}, {"-3.9", -3},  {"1e20", INT_MAX},       {"-1e20", INT_MIN},       {"", 0},
        {"abc", 0}, {"12abc", 12}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(ToInteger(c.text), c.expected) << c.text;
}

// The time part is printed only when it is not midnight, the year is zero-padded to four digits,
// and a default DateTime prints as its base date.
TEST(ValuesTest, DateTimeTextForm) {
    EXPECT_EQ(ToText(DateTime{2012, 3, 5}), "2012-03-05");
    EXPECT_EQ(ToText(DateTime{2012, 3, 5, 23, 59, 59}), "2012-03-05 23:59:59");
    EXPECT_EQ(ToText(DateTime{2012, 3, 5, 0, 0, 1}), "2012-03-05 00:00:01");
    EXPECT_EQ(ToText(DateTime{999, 1, 2}), "0999-01-02");
    EXPECT_EQ(ToText(DateTime{}), "1899-12-30");
}

// Each value, including years below 1000 and a time of a single second, must read back exactly
// from its own text form.
TEST(ValuesTest, DateTimeTextReadsBack) {
    const DateTime cases[] = {
        {999, 1, 1},    {2012, 3, 5, 23, 59, 59},   {2012, 3, 5},       {2000, 2, 29, 12},
        {1899, 12, 30}, {9999, 12, 31, 23, 59, 59}, {1, 1, 1, 0, 0, 1}, {2024, 10, 1, 0, 1, 0},
    };
    for (const DateTime& d : cases) EXPECT_EQ(ToDateTime(ToText(d)), d) << ToText(d);
}

// Accepted forms are ISO dates with or without time, slashes with unpadded fields, and Chinese
// year, month and day marks, with blanks (including full-width ones) trimmed. Impossible calendar
// dates and malformed texts give a default DateTime instead of a partial one.
TEST(ValuesTest, ToDateTimeForms) {
    const struct {
        const char* fault;
        Text text;
        DateTime expected;
    } cases[] = {
        {"iso date", "2012-03-05", {2012, 3, 5}},
        {"iso date-time", "2012-03-05 23:59:59", {2012, 3, 5, 23, 59, 59}},
        {"iso without seconds", "2012-03-05 08:07", {2012, 3, 5, 8, 7}},
        {"slashes", "2012/3/5", {2012, 3, 5}},
        {"slashes with time", "2012/3/5 8:07:06", {2012, 3, 5, 8, 7, 6}},
        {"chinese", "2012年3月5日", {2012, 3, 5}},
        {"chinese two digits", "2012年12月25日", {2012, 12, 25}},
        {"blanks around", "  2012-03-05 ", {2012, 3, 5}},
        {"full-width blanks around", "　2012-03-05　", {2012, 3, 5}},
        {"leap day", "2024-02-29", {2024, 2, 29}},
        {"no leap day", "2023-02-29", {}},
        {"century without leap day", "1900-02-29", {}},
        {"month 13", "2012-13-01", {}},
        {"day 0", "2012-01-00", {}},
        {"day 31 in a 30-day month", "2012-04-31", {}},
        {"hour 24", "2012-01-01 24:00:00", {}},
        {"minute 60", "2012-01-01 10:60", {}},
        {"mixed separators", "2012-03/05", {}},
        {"short year", "12-03-05", {}},
        {"trailing rubbish", "2012-03-05x", {}},
        {"time without a blank", "2012-03-0512:00", {}},
        {"hour only", "2012-03-05 12", {}},
        {"empty", "", {}},
        {"words", "today", {}},
        {"chinese without day mark", "2012年3月5", {}},
        {"no day", "2012-03", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ToDateTime(c.text), c.expected) << c.fault;
}

// A default DateTime counts as valid. Year 0 does not, nor second 60, nor February 29 in a century
// year that is not a leap year.
TEST(ValuesTest, ValidDateTimes) {
    EXPECT_TRUE(IsValidDateTime(DateTime{}));
    EXPECT_TRUE(IsValidDateTime({2000, 2, 29}));
    EXPECT_FALSE(IsValidDateTime({2100, 2, 29}));
    EXPECT_FALSE(IsValidDateTime({2012, 1, 1, 0, 0, 60}));
    EXPECT_FALSE(IsValidDateTime({0, 1, 1}));
}

TEST(ValuesTest, FakeClockReplacesTheWallClock) {
    const DateTime fixed{2012, 3, 5, 10, 11, 12};
    // The function given replaces the wall clock until an empty one is set, which restores the
    // real time.
    SetClockForTests([fixed] { return fixed; });
    EXPECT_EQ(GetCurrentDateTime(), fixed);
    SetClockForTests({});

    const DateTime now = GetCurrentDateTime();
    EXPECT_TRUE(IsValidDateTime(now));
    EXPECT_NE(now, fixed);
    EXPECT_GE(now.year, 2024);
}

TEST(ValuesTest, TickCountAdvances) {
    // The tick count must advance by at least the time slept.
    const std::int64_t before = GetTickMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(GetTickMs() - before, 20);
}

}  // namespace
