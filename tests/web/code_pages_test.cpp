// Conversions between GBK texts, UTF-8 and Big5 bytes and wide texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "web/code_pages.h"

namespace {

struct TextRoutine {
    const char* name;
    std::function<Text(const Text&)> convert;
};

// Lists every Text-to-Text routine, so that EmptyGivesEmpty covers each; the last entry goes
// through wide bytes and back.
const TextRoutine kTextRoutines[] = {
    {"Utf8ToGbk", Utf8ToGbk},
    {"GbkToUtf8", GbkToUtf8},
    {"Big5ToGbk", Big5ToGbk},
    {"ToSimplifiedChinese", ToSimplifiedChinese},
    {"Big5ToSimplifiedGbk", Big5ToSimplifiedGbk},
    {"WideToText", [](const Text& text) { return WideToText(TextToWide(text)); }},
};

TEST(CodePages, EmptyGivesEmpty) {
    for (const TextRoutine& routine : kTextRoutines)
        EXPECT_EQ(routine.convert(""), "") << routine.name;
    EXPECT_TRUE(TextToWide("").empty());
    EXPECT_TRUE(TextToWide("", 936).empty());
    EXPECT_EQ(WideToText({}), "");
    // A lone byte, shorter than one two-byte unit, also gives an empty text.
    EXPECT_EQ(WideToText({0x00}), "");
}

TEST(CodePages, AsciiPassesUnchanged) {
    const Text ascii = "GET /a?b=1&c=%20 HTTP/1.1 ~_|";
    EXPECT_EQ(Utf8ToGbk(ascii), ascii);
    EXPECT_EQ(GbkToUtf8(ascii), ascii);
    EXPECT_EQ(ToSimplifiedChinese(ascii), ascii);
}

struct ConversionCase {
    const char* name;
    std::function<Text(const Text&)> convert;
    Text input;
    Text expected;
};

class Conversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, Convert) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(c.convert(c.input), c.expected);
}

// The name lambda turns each case's name into its test name, so the names must be unique and valid
// gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    CodePages, Conversions,
    ::testing::Values(
        ConversionCase{"Utf8ToGbk", Utf8ToGbk, "\xE4\xB8\xAD", "\xD6\xD0"},
        ConversionCase{"GbkToUtf8", GbkToUtf8, "\xD6\xD0", "\xE4\xB8\xAD"},
        // A page with characters GBK lacks (an emoji, a Thai letter) converts to its end.
        ConversionCase{"Utf8PageOutsideGbkConvertsInFull", Utf8ToGbk,
                       "<p>\xF0\x9F\x98\x80 ok \xE0\xB8\x81 \xE4\xB8\xAD</p>",
                       "<p>? ok ? \xD6\xD0</p>"},
        ConversionCase{"BrokenUtf8ConvertsInFull", Utf8ToGbk,
                       "a\xC0"
                       "b\xE4\xB8"
                       "c",
                       "a?b?c"},
        ConversionCase{"Big5ToGbk", Big5ToGbk, "\xA4\xA4\xA4\xE5", "\xD6\xD0\xCE\xC4"},
        // An extension character of Big5 that GBK lacks: the rest of the text must survive.
        ConversionCase{"Big5CharacterOutsideGbkBecomesQuestionMark", Big5ToGbk,
                       "a\xC6\xA1"
                       "b\xA4\xA4",
                       "a?b\xD6\xD0"},
        // 體育與國語 -> 体育与国语, byte for byte in place.
        ConversionCase{"ToSimplifiedChinese", ToSimplifiedChinese, "體育與國語", "体育与国语"},
        ConversionCase{"ToSimplifiedChineseMixed", ToSimplifiedChinese, "No.1 髮型 A",
                       "No.1 发型 A"},
        // 國語 in Big5 bytes.
        ConversionCase{"Big5ToSimplifiedGbk", Big5ToSimplifiedGbk, "\xB0\xEA\xBB\x79", "国语"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each input, including those with a stray byte at the end or a lead byte followed by a blank,
// must change yet keep its exact byte length.
TEST(CodePages, ToSimplifiedChineseKeepsTheByteCount) {
    for (const Text& text :
         {Text("體育與國語"), Text("儸體"), Text("a發b\xF3"), Text("\x81\x20體")}) {
        const Text simplified = ToSimplifiedChinese(text);
        EXPECT_EQ(simplified.size(), text.size());
        EXPECT_NE(simplified, text);
    }
}

TEST(CodePages, TextToWideIsLittleEndianWithOneZeroUnit) {
    // Two characters give two little-endian units plus one zero unit: 6 bytes; seven give 16.
    EXPECT_EQ(TextToWide("AB"), (Bytes{0x41, 0x00, 0x42, 0x00, 0x00, 0x00}));
    EXPECT_EQ(TextToWide("abcdefg").size(), 2u * (7 + 1));
    // The same unit comes from the two-byte form read with code page 936 and from the three-byte
    // form read with the default page.
    EXPECT_EQ(TextToWide("\xD6\xD0", 936), (Bytes{0x2D, 0x4E, 0x00, 0x00}));
    EXPECT_EQ(TextToWide("\xE4\xB8\xAD"), (Bytes{0x2D, 0x4E, 0x00, 0x00}));
}

TEST(CodePages, WideToTextReadsOnlyTheByteString) {
    EXPECT_EQ(WideToText({0x41, 0x00, 0x42, 0x00}), "AB");
    // The odd trailing byte is dropped, and reading stops at the first zero unit even when more
    // bytes follow.
    EXPECT_EQ(WideToText({0x41, 0x00, 0x42}), "A");
    EXPECT_EQ(WideToText({0x41, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0x00}), "A");
}

TEST(CodePages, WideToTextCodePages) {
    const Bytes wide = TextToWide("\xF0\xA0\x80\x80 \xE4\xB8\xAD");  // U+20000, a blank, 中
    EXPECT_EQ(WideToText(wide), "\x95\x32\x82\x36 \xD6\xD0");
    // Under code page 936 and 950, the character outside the default page's range becomes '?',
    // while the blank and the last character are still converted.
    EXPECT_EQ(WideToText(wide, 936), "? \xD6\xD0");
    EXPECT_EQ(WideToText(wide, 65001), "\xF0\xA0\x80\x80 \xE4\xB8\xAD");
    EXPECT_EQ(WideToText(wide, 950), "? \xA4\xA4");
    // Code page 1252 gives empty output in both directions, even for plain ASCII.
    EXPECT_EQ(WideToText(wide, 1252), "");
    EXPECT_TRUE(TextToWide("abc", 1252).empty());
}

TEST(CodePages, BuildBuffers) {
    EXPECT_EQ(BuildZeroBytes(3), (Bytes{0, 0, 0}));
    EXPECT_EQ(BuildBlankText(3), "   ");
    // A count of zero or below gives an empty buffer rather than failing.
    for (const int n : {0, -1}) {
        EXPECT_TRUE(BuildZeroBytes(n).empty());
        EXPECT_EQ(BuildBlankText(n), "");
    }
}

}  // namespace
