// Code-page conversions in the system-call shape: measuring, buffer limits, replacement of what
// cannot be read or written, and the character-wise simplified mapping.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/codepage.h"

namespace {

using Units = std::u16string;

// Splits each UTF-16 unit into two bytes, low byte first, because the conversion calls take wide
// buffers as bytes. For example, 0x4E2D becomes 0x2D, 0x4E.
std::vector<std::uint8_t> WideBytes(const Units& units) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// Rebuilds count units from the little-endian byte pairs that WideBytes writes, reading exactly 2
// * count bytes.
Units UnitsOf(const std::vector<std::uint8_t>& bytes, int count) {
    Units units;
    for (int i = 0; i < count; ++i)
        units.push_back(static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return units;
}

// Measures, converts into a buffer of exactly that size, and checks the two agree.
Units ToWide(int codePage, const std::string& text, int length) {
    // A call with a null buffer and size 0 only measures. With length -1 the count includes the
    // terminating zero unit, as the EmptyTextIsOnlyItsZero case shows.
    const int n = MultiByteToWideChar(codePage, 0, text.c_str(), length, nullptr, 0);
    std::vector<std::uint8_t> buffer(2 * static_cast<std::size_t>(n));
    // The call into a buffer of exactly the measured size must return that size, so measuring and
    // converting agree.
    EXPECT_EQ(MultiByteToWideChar(codePage, 0, text.c_str(), length, buffer.data(), n), n);
    return UnitsOf(buffer, n);
}

std::string FromWide(int codePage, const Units& units, int length, const char* defaultChar,
                     bool* usedDefault) {
    const std::vector<std::uint8_t> wide = WideBytes(units);
    // Measuring passes no usedDefault. The flag is only taken from the converting call.
    const int m =
        WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, defaultChar, nullptr);
    std::string out(static_cast<std::size_t>(m), '\0');
    // This call writes into a buffer of exactly m bytes and must return m, just as the wide
    // direction must return n.
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, wide.data(), length, out.data(), m, defaultChar,
                                  usedDefault),
              m);
    return out;
}

struct ToWideCase {
    const char* name;
    int codePage;
    std::string text;
    int length;
    Units expected;
};

class MultiByteToWideCharCases : public ::testing::TestWithParam<ToWideCase> {};

TEST_P(MultiByteToWideCharCases, GivesTheUnits) {
    const ToWideCase& c = GetParam();
    EXPECT_EQ(ToWide(c.codePage, c.text, c.length), c.expected);
}

// A length of -1 reads up to the first zero and includes it in the output. A counted length
// converts exactly that many bytes and adds no zero. An unreadable sequence becomes a single
// 0xFFFD. A bad trail byte is kept as its own character, so "\x81\x20" gives 0xFFFD and then 0x20.
INSTANTIATE_TEST_SUITE_P(
    CodePage, MultiByteToWideCharCases,
    ::testing::Values(
        ToWideCase{"GbkWithItsZero", 936, "\xD6\xD0", -1, Units{0x4E2D, 0}},
        ToWideCase{"CountedLengthAddsNoZero", 936, "\xD6\xD0", 2, Units{0x4E2D}},
        ToWideCase{"Utf8", 65001, "\xE4\xB8\xAD", -1, Units{0x4E2D, 0}},
        ToWideCase{"Big5", 950, "\xA4\xA4", -1, Units{0x4E2D, 0}},
        ToWideCase{"ProgramTextFourByteCharacter", 0, "\x95\x32\x82\x36", -1,
                   Units{0xD840, 0xDC00, 0}},
        ToWideCase{"EmptyTextIsOnlyItsZero", 936, "", -1, Units{0}},
        ToWideCase{"CutLeadByteKeepsTheZero", 936, "A\xD6", -1, Units{0x41, 0xFFFD, 0}},
        ToWideCase{"BadTrailByteIsNotSwallowed", 936, "\x81\x20", -1, Units{0xFFFD, 0x20, 0}},
        ToWideCase{"BadUtf8", 65001,
                   "\xC0\xAF"
                   "a",
                   -1, Units{0xFFFD, 0xFFFD, 0x61, 0}},
        ToWideCase{"CutUtf8", 65001, "a\xE4\xB8", -1, Units{0x61, 0xFFFD, 0}},
        ToWideCase{"BadBig5", 950, "\x81\x20", -1, Units{0xFFFD, 0x20, 0}},
        ToWideCase{"StopsAtTheFirstZero", 936, std::string("ab\0cd", 5), -1, Units{0x61, 0x62, 0}},
        ToWideCase{"CountedLengthReadsPastAZero", 936, std::string("a\0b", 3), 3,
                   Units{0x61, 0, 0x62}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FromWideCase {
    const char* name;
    int codePage;
    Units units;
    const char* defaultChar;
    std::string expected;
    bool usedDefault;
};

class WideCharToMultiByteCases : public ::testing::TestWithParam<FromWideCase> {};

TEST_P(WideCharToMultiByteCases, GivesTheBytes) {
    const FromWideCase& c = GetParam();
    // The flag starts as the opposite of the expected value, so each case proves the call writes
    // the flag, whether true or false.
    bool usedDefault = !c.usedDefault;
    EXPECT_EQ(FromWide(c.codePage, c.units, -1, c.defaultChar, &usedDefault), c.expected);
    EXPECT_EQ(usedDefault, c.usedDefault);
}

// A unit the code page lacks becomes "?" when the default is null or empty, or the caller's
// default otherwise. A two-byte default is copied whole. In UTF-8 a lone surrogate becomes the
// three replacement-character bytes and sets the flag, even when "*" is given.
INSTANTIATE_TEST_SUITE_P(
    CodePage, WideCharToMultiByteCases,
    ::testing::Values(
        FromWideCase{"Gbk", 936, Units{0x4E2D, 0}, nullptr, std::string("\xD6\xD0\0", 3), false},
        FromWideCase{"Utf8", 65001, Units{0x4E2D, 0}, nullptr, std::string("\xE4\xB8\xAD\0", 4),
                     false},
        FromWideCase{"Big5", 950, Units{0x4E2D, 0}, nullptr, std::string("\xA4\xA4\0", 3), false},
        FromWideCase{"ProgramTextHasEveryCharacter", 0, Units{0xD840, 0xDC00, 0}, nullptr,
                     std::string("\x95\x32\x82\x36\0", 5), false},
        FromWideCase{"MissingCharacterBecomesQuestionMark", 936, Units{0x61, 0x0E01, 0x62, 0},
                     nullptr, std::string("a?b\0", 4), true},
        FromWideCase{"EmptyDefaultCharIsQuestionMark", 936, Units{0x0E01, 0}, "",
                     std::string("?\0", 2), true},
        FromWideCase{"CallersDefaultChar", 936, Units{0x0E01, 0}, "*", std::string("*\0", 2), true},
        FromWideCase{"TwoByteDefaultChar", 936, Units{0x0E01, 0x61, 0}, "\xA1\xF6",
                     std::string("\xA1\xF6"
                                 "a\0",
                                 4),
                     true},
        FromWideCase{"LoneSurrogateKeepsTheZero", 936, Units{0xD800, 0}, nullptr,
                     std::string("?\0", 2), true},
        FromWideCase{"Utf8LoneSurrogateIsReplacementChar", 65001, Units{0xDC00, 0x61, 0}, "*",
                     std::string("\xEF\xBF\xBD"
                                 "a\0",
                                 5),
                     true},
        FromWideCase{"StopsAtTheFirstZeroUnit", 936, Units{0x61, 0, 0x62, 0}, nullptr,
                     std::string("a\0", 2), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two of the three units are converted. With a counted length no terminating zero is added.
TEST(WideCharToMultiByte, CountedLengthConvertsExactlyThoseUnits) {
    bool used = true;
    EXPECT_EQ(FromWide(936, Units{0x61, 0x62, 0x63}, 2, nullptr, &used), "ab");
    EXPECT_FALSE(used);
}

// Every one of these inputs gives 0: code pages outside the supported set, non-zero flags, a null
// source, a zero length and a length of -2.
TEST(CodePageCalls, UnknownCodePagesFlagsAndEmptyInputsGiveZero) {
    const std::vector<std::uint8_t> wide = WideBytes(Units{0x61, 0});
    for (const int codePage : {1, 437, 1252, 54936, -1}) {
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, "a", -1, nullptr, 0), 0) << codePage;
        EXPECT_EQ(WideCharToMultiByte(codePage, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr),
                  0)
            << codePage;
    }
    EXPECT_EQ(MultiByteToWideChar(936, 1, "a", -1, nullptr, 0), 0);
    EXPECT_EQ(MultiByteToWideChar(936, 0, nullptr, -1, nullptr, 0), 0);
    EXPECT_EQ(MultiByteToWideChar(936, 0, "a", 0, nullptr, 0), 0);
    EXPECT_EQ(MultiByteToWideChar(936, 0, "a", -2, nullptr, 0), 0);
    EXPECT_EQ(WideCharToMultiByte(936, 1, wide.data(), -1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(936, 0, nullptr, -1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(936, 0, wide.data(), 0, nullptr, 0, nullptr, nullptr), 0);
}

// A buffer one short must stay untouched, and a fitting one must be written no further.
TEST(CodePageCalls, NeverWriteBeyondTheGivenSize) {
    const std::string text = "ab\xD6\xD0";
    // The buffer holds 10 bytes, room for five units. The text needs four: a, b, one unit for the
    // double-byte character, and the zero.
    std::vector<std::uint8_t> wide(2 * 4 + 2, 0xEE);
    // A size of 3 units is one short, so the call returns 0 and every byte keeps its 0xEE filler.
    EXPECT_EQ(MultiByteToWideChar(936, 0, text.c_str(), -1, wide.data(), 3), 0);
    EXPECT_EQ(wide, std::vector<std::uint8_t>(10, 0xEE));
    EXPECT_EQ(MultiByteToWideChar(936, 0, text.c_str(), -1, wide.data(), 4), 4);
    // The fifth unit, bytes 8 and 9, lies beyond the given size and must still hold the filler.
    EXPECT_EQ(wide[8], 0xEE);
    EXPECT_EQ(wide[9], 0xEE);

    std::string out(6, '#');
    // The four units converted back need 5 bytes: a, b, two bytes for the character, and the zero.
    // A size of 4 fails and writes nothing.
    EXPECT_EQ(WideCharToMultiByte(936, 0, wide.data(), -1, out.data(), 4, nullptr, nullptr), 0);
    EXPECT_EQ(out, "######");
    EXPECT_EQ(WideCharToMultiByte(936, 0, wide.data(), -1, out.data(), 5, nullptr, nullptr), 5);
    // The sixth byte is beyond the size given, so it keeps its "#".
    EXPECT_EQ(out, std::string("ab\xD6\xD0\0#", 6));

    std::string mapped(4, '#');
    // The four-byte source needs four output bytes, so a size of 3 fails and leaves the buffer
    // untouched.
    EXPECT_EQ(LCMapStringA(0x0804, 0x02000000, "\xF3\x77\x87\xF8", 4, mapped.data(), 3), 0);
    EXPECT_EQ(mapped, "####");
}

TEST(CodePageCalls, MeasuringWritesNothingAndUsedDefaultStartsFalse) {
    bool used = true;
    const std::vector<std::uint8_t> wide = WideBytes(Units{0x61, 0});
    // The measured size 2 is "a" plus its zero. The flag is cleared even though the buffer is
    // null.
    EXPECT_EQ(WideCharToMultiByte(936, 0, wide.data(), -1, nullptr, 0, nullptr, &used), 2);
    EXPECT_FALSE(used);
}

std::string Simplified(const std::string& gbk, int length) {
    // Measures and then maps, with the only locale and flag that
    // OnlyTheChineseLocaleAndTheSimplifiedFlagAreKnown accepts.
    const int n = LCMapStringA(0x0804, 0x02000000, gbk.c_str(), length, nullptr, 0);
    std::string out(static_cast<std::size_t>(n), ' ');
    EXPECT_EQ(LCMapStringA(0x0804, 0x02000000, gbk.c_str(), length, out.data(), n), n);
    return out;
}

struct MapCase {
    const char* name;
    std::string source;
    std::string expected;
};

class LCMapStringCases : public ::testing::TestWithParam<MapCase> {};

TEST_P(LCMapStringCases, MapsEachCharacterInPlace) {
    const MapCase& c = GetParam();
    const std::string out = Simplified(c.source, static_cast<int>(c.source.size()));
    EXPECT_EQ(out, c.expected);
    // The mapping is character for character, so the output always has as many bytes as the
    // source.
    EXPECT_EQ(out.size(), c.source.size());
}

INSTANTIATE_TEST_SUITE_P(
    Simplified, LCMapStringCases,
    ::testing::Values(
        // 體 國 語 與 -> 体 国 语 与; 語 ends in the byte of "Z", 與 in that of "c".
        MapCase{"TraditionalCharacters", "\xF3\x77\x87\xF8\xD5\x5A\xC5\x63",
                "\xCC\xE5\xB9\xFA\xD3\xEF\xD3\xEB"},
        MapCase{"AsciiAndSimplifiedStay", "a-\xD6\xD0\xCE\xC4 Z", "a-\xD6\xD0\xCE\xC4 Z"},
        MapCase{"MixedText", "x\xF3\x77y", "x\xCC\xE5y"},
        // 儸 simplifies to a character GBK lacks, so it stays as it is.
        MapCase{"SimplifiedFormOutsideGbkKeepsTheCharacter", "\x83\xAC\xF3\x77",
                "\x83\xAC\xCC\xE5"},
        MapCase{"StrayLeadByteAtTheEndStays", "\xF3\x77\xF3", "\xCC\xE5\xF3"},
        MapCase{"InvalidPairStays", "\x81\x20\xF3\x77", "\x81\x20\xCC\xE5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LCMapString, TerminatedSourceMapsItsZeroToo) {
    // With length -1 the source's zero is counted and mapped, so the output ends in a zero byte.
    EXPECT_EQ(Simplified("\xF3\x77", -1), std::string("\xCC\xE5\0", 3));
}

TEST(LCMapString, OnlyTheChineseLocaleAndTheSimplifiedFlagAreKnown) {
    char out[4] = {};
    // These calls are refused in turn: the other locale, another mapping flag, a zero length and a
    // null source. Each one returns 0.
    EXPECT_EQ(LCMapStringA(0x0404, 0x02000000, "\xF3\x77", 2, out, 4), 0);
    EXPECT_EQ(LCMapStringA(0x0804, 0x04000000, "\xF3\x77", 2, out, 4), 0);
    EXPECT_EQ(LCMapStringA(0x0804, 0x02000000, "\xF3\x77", 0, out, 4), 0);
    EXPECT_EQ(LCMapStringA(0x0804, 0x02000000, nullptr, 2, out, 4), 0);
}

}  // namespace
