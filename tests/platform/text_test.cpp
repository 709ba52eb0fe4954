// Text operations over GB18030 bytes: character boundaries, searches, cuts and case folding.
#include <gtest/gtest.h>

#include "platform/text/text.h"

namespace {

// Characters whose trail byte is an ASCII letter, digit or sign: a byte-wise search or case fold
// would take that byte for the ASCII character.
const Text kShuo = "說";   // D5 66: trail "f"
// FindInText(kChang, "l", 0, true) must give -1, while kChang + "L" gives 3, the byte after the
// two-byte character. So case-insensitive search folds only bytes that start a character.
const Text kChang = "長";  // E9 4C: trail "L"
// ToUpperText(kMa + "a") must raise only the appended "a" and leave the 0x61 trail of the
// character unchanged.
const Text kMa = "碼";     // B4 61: trail "a"
// In "[" + kHui + "]" the trail "]" sits at byte 3, so FindInText must skip it and report the
// closing bracket at 4.
const Text kHui = "揮";    // 93 5D: trail "]"
// The four bytes count as one character. FindInText(kSmile + "9", "9") gives 5, the byte after the
// sequence, not 2. GetTextLength("中a" + kSmile) counts 2 + 1 + 4 = 7 bytes.
const Text kSmile = "😀";   // 94 39 FC 36: a four-byte character with "9" and "6" inside
// TrimBlanks strips this two-byte blank like an ASCII space, at either end and mixed with spaces.
const Text kWideBlank = "　";

// Renders numeric results as text, so numeric and textual cases share the one TextCase table and
// the same EXPECT_EQ.
Text Int(int n) { return std::to_string(n); }

// Brackets each piece so that empty pieces stay visible. {"a", "", "b"} becomes "[a][][b]", and an
// empty list becomes "", unlike a single empty piece "[]".
Text Pieces(const Texts& pieces) {
    Text joined;
    for (const Text& piece : pieces) joined += "[" + piece + "]";
    return joined;
}

// One row of a table-driven test. The actual value is computed when the table is built, and fault
// names the row in the failure message.
struct TextCase {
    const char* fault;
    Text actual;
    Text expected;
};

// Pins the bytes of the source literals. Every other expectation in this file builds on them, so a
// different source encoding fails here first.
TEST(TextTest, LiteralsAreGb18030) {
    // "中中" therefore holds D0 D6 across its two characters, which the search and replace cases
    // below must never match.
    EXPECT_EQ(Text("中"), "\xD6\xD0");
    EXPECT_EQ(kShuo, "\xD5\x66");
    EXPECT_EQ(kChang, "\xE9\x4C");
    EXPECT_EQ(kMa, "\xB4\x61");
    EXPECT_EQ(kHui, "\x93\x5D");
    EXPECT_EQ(kSmile, "\x94\x39\xFC\x36");
    EXPECT_EQ(kWideBlank, "\xA1\xA1");
}

// CharLengthAt takes a 0-based offset and returns the byte length of the character there. A
// truncated or malformed sequence counts as 1, so a scan still advances one byte. An offset past
// the end gives 0.
TEST(TextTest, CharacterLengths) {
    const TextCase cases[] = {
        {"ascii", Int(CharLengthAt("a", 0)), "1"},
        {"two-byte", Int(CharLengthAt("中", 0)), "2"},
        {"two-byte with a letter trail", Int(CharLengthAt(kChang, 0)), "2"},
        {"four-byte", Int(CharLengthAt(kSmile, 0)), "4"},
        {"four-byte cut short", Int(CharLengthAt("\x81\x30\x81", 0)), "1"},
        {"lead then a digit that starts no four-byte character", Int(CharLengthAt("\x81\x30xy", 0)),
         "1"},
        {"lead at the end", Int(CharLengthAt("a\x81", 1)), "1"},
        {"lead before a byte that is no trail", Int(CharLengthAt("\x81\x7F", 0)), "1"},
        {"0x80 stands alone", Int(CharLengthAt("\x80\x40", 0)), "1"},
        {"0xFF stands alone", Int(CharLengthAt("\xFF\x40", 0)), "1"},
        {"past the end", Int(CharLengthAt("a", 1)), "0"},
    };
    // Streaming fault names the failing row, since all rows share this one assertion.
    for (const TextCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.fault;
}

// Positions are 1-based bytes, and FindInText reports no match as -1. Searches, replacements and
// splits go character by character, so a sought byte inside a multi-byte character never matches.
// A start inside a character moves to the next one: in "ab中cd" start 4 falls inside 中 (bytes 3 and
// 4), and "c" is found at 5. Cuts, lengths and spans count raw bytes and may split a character.
TEST(TextTest, Operations) {
    // Each actual value is evaluated here, while the table is built, before any row is checked.
    const TextCase cases[] = {
        // FindInText
        {"plain find", Int(FindInText("a;b;c", ";")), "2"},
        {"start 1 is the first byte", Int(FindInText("abc", "a", 1)), "1"},
        {"start at the last byte", Int(FindInText("abc", "c", 3)), "3"},
        {"start past the end", Int(FindInText("abc", "c", 4)), "-1"},
        {"negative start means the first byte", Int(FindInText("abc", "a", -5)), "1"},
        {"empty sought", Int(FindInText("abc", "")), "-1"},
        {"empty text", Int(FindInText("", "a")), "-1"},
        {"match across two characters", Int(FindInText("中中", "\xD0\xD6")), "-1"},
        {"trail byte taken for a letter", Int(FindInText(kShuo, "f")), "-1"},
        {"real letter after a letter trail", Int(FindInText(kShuo + "f", "f")), "3"},
        {"digit inside a four-byte character", Int(FindInText(kSmile + "9", "9")), "5"},
        {"trail byte taken for a bracket", Int(FindInText("[" + kHui + "]", "]")), "4"},
        {"start inside a character skips it", Int(FindInText("中中", "\xD0\xD6", 2)), "-1"},
        {"start inside a character begins at the next", Int(FindInText("ab中cd", "c", 4)), "5"},
        {"bytes after a cut four-byte sequence",
         Int(FindInText("\x81\x30"
                        "A",
                        "0")),
         "2"},
        {"0x80 is a character of its own",
         Int(FindInText("\x80"
                        "a",
                        "a")),
         "2"},
        {"0xFF is a character of its own",
         Int(FindInText("\xFF"
                        "a",
                        "a")),
         "2"},
        {"0xFE leads a character",
         Int(FindInText("\xFE"
                        "a",
                        "a")),
         "-1"},
        {"ignore case", Int(FindInText("x user-agent: y", "User-Agent:", 0, true)), "3"},
        {"case respected by default", Int(FindInText("user-agent:", "User-Agent:")), "-1"},
        {"ignore case folds no trail byte", Int(FindInText(kChang, "l", 0, true)), "-1"},
        {"ignore case after a letter trail", Int(FindInText(kChang + "L", "l", 0, true)), "3"},
        {"multi-byte sought", Int(FindInText("甲乙丙", "丙")), "5"},

        // Case folding
        {"upper case keeps a letter trail", ToUpperText(kMa + "a"), kMa + "A"},
        {"lower case keeps a letter trail", ToLowerText(kChang + "L"), kChang + "l"},
        {"lower case of ascii", ToLowerText("WWW.Example.COM"), "www.example.com"},
        {"compare ignoring case", Int(CompareText("ABC", "abc", true)), "0"},
        {"compare respecting case", Int(CompareText("ABC", "abc")), "-1"},
        {"compare folds no trail byte", Int(CompareText(kChang, "\xE9l", true)), "-1"},
        {"compare bytes unsigned", Int(CompareText("中", "a")), "1"},
        {"compare a prefix", Int(CompareText("ab", "abc")), "-1"},
        {"compare equal", Int(CompareText("中a", "中a")), "0"},

        // Cuts count bytes
        {"left at a character boundary", GetLeftText("中文", 2), "中"},
        {"left inside a character", GetLeftText("中文", 3), "中\xCE"},
        {"left beyond the text", GetLeftText("abc", 10), "abc"},
        {"left of zero", GetLeftText("abc", 0), ""},
        {"left negative", GetLeftText("abc", -1), ""},
        {"right at a character boundary", GetRightText("中文", 2), "文"},
        {"right inside a character", GetRightText("中文", 1), "\xC4"},
        {"right beyond the text", GetRightText("abc", 9), "abc"},
        {"right of zero", GetRightText("abc", 0), ""},
        {"mid", GetMidText("a中b", 2, 2), "中"},
        {"mid start below 1", GetMidText("abc", 0, 2), "ab"},
        {"mid past the end", GetMidText("abc", 3, 5), "c"},
        {"mid start beyond the text", GetMidText("abc", 4, 1), ""},
        {"mid of zero", GetMidText("abc", 1, 0), ""},
        {"length counts bytes", Int(GetTextLength("中a" + kSmile)), "7"},

        // ReplaceSubtext
        {"every occurrence", ReplaceSubtext("https://a/https://", "https://", ""), "a/"},
        {"count 1", ReplaceSubtext("a;b;c", ";", "-", 0, 1), "a-b;c"},
        {"text before start kept", ReplaceSubtext("a;b;c", ";", "-", 3), "a;b-c"},
        {"replacement not scanned again", ReplaceSubtext("xx", "x", "xx"), "xxxx"},
        {"left to right without overlap", ReplaceSubtext("aaaa", "aa", "a"), "aa"},
        {"ignore case", ReplaceSubtext("A=1; a=2", "a=", "b=", 0, -1, true), "b=1; b=2"},
        {"no match across characters", ReplaceSubtext("中中", "\xD0\xD6", "X"), "中中"},
        {"no letter trail replaced", ReplaceSubtext(kShuo + "F", "f", "g", 0, -1, true),
         kShuo + "g"},
        {"empty sought", ReplaceSubtext("abc", "", "x"), "abc"},
        {"count 0", ReplaceSubtext("abc", "b", "x", 0, 0), "abc"},
        {"start past the end", ReplaceSubtext("abc", "c", "x", 4), "abc"},

        // ReplaceSpan
        {"span removed", ReplaceSpan("Set-Cookie: a=1", 1, 12), "a=1"},
        {"span replaced", ReplaceSpan("abcdef", 2, 3, "X"), "aXef"},
        {"span past the end", ReplaceSpan("abc", 2, 10), "a"},
        {"empty span inserts", ReplaceSpan("abc", 2, 0, "X"), "aXbc"},
        {"span start beyond the text appends", ReplaceSpan("abc", 9, 1, "X"), "abcX"},
        {"span start below 1", ReplaceSpan("abc", 0, 1), "bc"},

        // TrimBlanks
        {"ascii blanks", TrimBlanks("  a b  "), "a b"},
        {"full-width blanks", TrimBlanks(kWideBlank + "中" + kWideBlank), "中"},
        {"mixed blanks", TrimBlanks(" " + kWideBlank + " a" + kWideBlank + " "), "a"},
        {"only blanks", TrimBlanks(" " + kWideBlank + " "), ""},
        {"trail A1 with a stray A1 is no blank", TrimBlanks("啊\xA1"), "啊\xA1"},
        {"tab is kept", TrimBlanks("\ta\t"), "\ta\t"},

        // SplitText
        {"pieces", Pieces(SplitText("a;b;c", ";")), "[a][b][c]"},
        {"no empty last piece", Pieces(SplitText("A=1; B=2;", ";")), "[A=1][ B=2]"},
        {"adjacent separators", Pieces(SplitText("a;;b", ";")), "[a][][b]"},
        {"only one empty last piece dropped", Pieces(SplitText("a;;", ";")), "[a][]"},
        {"empty text", Pieces(SplitText("", ";")), ""},
        {"only the separator", Pieces(SplitText(";", ";")), "[]"},
        {"empty separator", Pieces(SplitText("abc", "")), "[abc]"},
        {"multi-byte separator", Pieces(SplitText("甲、乙、丙", "、")), "[甲][乙][丙]"},
        {"separator inside a character", Pieces(SplitText(kShuo + "f" + kShuo, "f")),
         "[" + kShuo + "][" + kShuo + "]"},

        // Small makers
        {"blanks", CreateBlankText(3), "   "},
        {"no blanks", CreateBlankText(-1), ""},
        {"hex of 0", ToHexText(0), "0"},
        {"hex has no leading zero", ToHexText(0x0A), "A"},
        {"hex upper case", ToHexText(0xCCE1), "CCE1"},
        {"hex of a negative", ToHexText(-1), "FFFFFFFFFFFFFFFF"},
        {"byte to char", ByteToChar(0x41), "A"},
        {"byte to char keeps the low byte", ByteToChar(0x1D6), "\xD6"},
        {"byte to char of zero", ByteToChar(0), ""},
    };
    // A failing row does not stop the loop, so one run reports every broken case.
    for (const TextCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.fault;
}

// Bytes holds raw data with no character rules, so no boundary logic applies.
TEST(TextTest, ByteStrings) {
    EXPECT_EQ(CreateZeroBytes(3), Bytes(3, 0));
    EXPECT_TRUE(CreateZeroBytes(0).empty());
    // A negative count gives an empty result rather than failing.
    EXPECT_TRUE(CreateZeroBytes(-2).empty());
    // TextToBytes keeps the GB18030 bytes as they are, so "中a" yields three bytes, not two
    // characters.
    EXPECT_EQ(TextToBytes("中a"), (Bytes{0xD6, 0xD0, 'a'}));
    EXPECT_EQ(GetBytesLength(TextToBytes("中a")), 3);
    // GetLeftBytes clamps the count to the data's length, as the next line shows, and gives an
    // empty result for a negative count.
    EXPECT_EQ(GetLeftBytes({1, 2, 3}, 2), (Bytes{1, 2}));
    EXPECT_EQ(GetLeftBytes({1, 2, 3}, 9), (Bytes{1, 2, 3}));
    EXPECT_TRUE(GetLeftBytes({1, 2, 3}, -1).empty());
}

}  // namespace
