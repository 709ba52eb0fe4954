// The boundary between program texts (GB18030) and UTF-8 bytes, as database cells and paths
// cross it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/text/encoding.h"

namespace {

const Text kReplacement = "\x84\x31\xA4\x37";  // U+FFFD in GB18030

struct Utf8Case {
    const char* what;
    std::string utf8;
    Text text;
};

TEST(Encoding, Utf8BytesToText) {
    const Utf8Case cases[] = {
        {"empty", "", ""},
        {"ASCII", "abc 123 '%_", "abc 123 '%_"},
        {"a zero byte is dropped", std::string("a\0b", 3), "ab"},
        {"two-byte character", "\xE4\xB8\xAD", "中"},
        {"two UTF-8 bytes become four", "\xC2\x80", "\x81\x30\x81\x30"},
        {"four-byte character", "\xF0\x9F\x98\x80", "😀"},
        {"invalid byte", "\xFF", kReplacement},
        {"invalid bytes between others",
         "a\xFF"
         "b\xE4\xB8\xAD",
         "a" + kReplacement + "b中"},
        {"truncated character at the end", "\xE4\xB8", kReplacement},
        // Every byte invalid: four output bytes for each input byte, the most there can be.
        {"nothing but invalid bytes", std::string(300, '\xFF'),
         [] {
             Text out;
             for (int i = 0; i < 300; ++i) out += kReplacement;
             return out;
         }()},
        {"mixed with a zero byte", std::string("\xE4\xB8\xAD\0x", 5), "中x"},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8BytesToText(c.utf8), c.text);
        // The one-step conversion agrees with the general path through UTF-16.
        EXPECT_EQ(Utf8BytesToText(c.utf8),
                  Utf8ToText(std::u8string_view(reinterpret_cast<const char8_t*>(c.utf8.data()),
                                                c.utf8.size())));
    }
}

TEST(Encoding, Utf8BytesToTextAgreesWithTheGeneralPathOnMalformedInput) {
    const std::string inputs[] = {
        "\xED\xA0\x80",          // a surrogate
        "\xC0\xAF",              // an overlong form
        "\xF4\x90\x80\x80",      // past U+10FFFF
        "\x80\x80x",             // trail bytes without a lead
        "x\xF0\x9F\x98",         // a four-byte character cut short
        "\xE4\xB8\xE4\xB8\xAD",  // a cut character before a whole one
    };
    for (const std::string& utf8 : inputs) {
        SCOPED_TRACE(testing::PrintToString(utf8));
        const Text text = Utf8BytesToText(utf8);
        EXPECT_EQ(text, Utf8ToText(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()),
                                                      utf8.size())));
        EXPECT_NE(text.find(kReplacement), Text::npos);
    }
}

// Valid input takes a table made from the converter; it must give the converter's bytes for
// every character, alone and among others.
TEST(Encoding, Utf8BytesToTextAgreesWithTheConverterOnEveryCharacter) {
    std::string all;
    for (char32_t c = 1; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 997) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string one;
        if (c < 0x80) {
            one = {static_cast<char>(c)};
        } else if (c < 0x800) {
            one = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            one = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (c & 0x3F))};
        } else {
            one = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                   static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        }
        const std::u8string_view view(reinterpret_cast<const char8_t*>(one.data()), one.size());
        ASSERT_EQ(Utf8BytesToText(one), Utf8ToText(view)) << "U+" << std::hex << unsigned(c);
        all += one;
    }
    EXPECT_EQ(Utf8BytesToText(all),
              Utf8ToText(std::u8string_view(reinterpret_cast<const char8_t*>(all.data()),
                                            all.size())));
}

// The form that writes into a buffer reads ASCII eight bytes at a time: wherever a character
// falls among ASCII, it gives the converter's text, or declines what only the converter reads.
TEST(Encoding, Utf8BytesToTextAtAgreesOrDeclinesAtEveryPlace) {
    const struct {
        const char* what;
        std::string odd;
        bool declines;
    } cases[] = {
        {"a Chinese character", "\xE4\xB8\xAD", false},
        {"U+0080, two bytes that give four", "\xC2\x80", false},
        {"a zero byte", std::string(1, '\0'), true},
        {"a stray continuation byte", "\x80", true},
        {"the last character of the BMP", "\xEF\xBF\xBF", false},
        {"a character cut short", "\xE4\xB8", true},
        {"a three-byte lead before ASCII", "\xE4\x41\x80", true},
        {"a surrogate", "\xED\xA0\x80", true},
        {"a longer form than needed", "\xE0\x80\xAF", true},
        {"a character beyond the BMP", "\xF0\x9F\x98\x80", true},
    };
    for (const auto& c : cases) {
        for (std::size_t before = 0; before <= 16; ++before) {
            SCOPED_TRACE(std::string(c.what) + " after " + std::to_string(before));
            const std::string utf8 = std::string(before, 'a') + c.odd + std::string(9, 'b');
            std::vector<char> out(2 * utf8.size());
            const char* const begin = out.data();
            const char* const end = Utf8BytesToTextAt(utf8, out.data());
            if (c.declines) {
                EXPECT_EQ(end, nullptr);
                continue;
            }
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(Text(begin, end),
                      Utf8ToText(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()),
                                                    utf8.size())));
        }
    }
}

TEST(Encoding, TextToUtf8Bytes) {
    const Utf8Case cases[] = {
        {"empty", "", ""},
        {"ASCII", "abc 123 '%_", "abc 123 '%_"},
        {"two-byte character", "\xE4\xB8\xAD", "中"},
        {"four-byte character", "\xF0\x9F\x98\x80", "😀"},
        {"mixed",
         "a\xE4\xB8\xAD"
         "b\xC3\xA9",
         "a中b\xA8\xA6"},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextToUtf8Bytes(c.text), c.utf8);
        const std::u8string utf8 = TextToUtf8(c.text);
        EXPECT_EQ(std::string(utf8.begin(), utf8.end()), c.utf8);
        EXPECT_EQ(Utf8BytesToText(TextToUtf8Bytes(c.text)), c.text);
    }
}

}  // namespace
