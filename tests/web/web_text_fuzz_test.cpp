// Random texts through every routine of the web text toolkit, from a fixed seed: nothing may
// crash or read past a text, and every result must be a well-formed text of its code page.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "web/code_pages.h"
#include "web/cookies.h"
#include "web/percent_encoding.h"
#include "web/url_parts.h"

namespace {

constexpr int kRuns = 10000;
constexpr int kEncoderRuns = 3000;  // each byte also handles the pending events

class RandomTexts {
public:
    // The fixed seed makes each test replay the same sequence of texts, so a failure can be run
    // again.
    explicit RandomTexts(unsigned seed) : m_engine(seed) {}

    int Number(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_engine);
    }

    // Pieces that the routines react to, mixed with characters of every kind and stray bytes.
    Text Next(int maxPieces = 24) {
        static const std::vector<Text> kPieces = {
            "http://",     "https://",    "/",           ":",    "?",   "#",     ";",
            "; ",          "=",           " ",           "\r\n", "\"",  "#引号", "=deleted",
            "User-Agent:", "user-agent:", "Set-Cookie:", "sid",  "SID", "8080",  "a",
            "Z",           "q",           "0",           "%",    "中",  "語",    "體",
            "發",          "：",          "　",
        };
        Text text;
        // The piece count can be zero, so the empty text is among the inputs.
        const int pieces = Number(0, maxPieces);
        for (int i = 0; i < pieces; ++i) {
            // Of the seven outcomes, three take a listed piece and the rest each add one other
            // kind of character. The stray byte is drawn from 1 to 255, and no piece holds a zero,
            // so Next never yields a zero byte, which the HasNoZeroByte checks below rely on.
            switch (Number(0, 6)) {
                case 0:
                case 1:
                case 2:
                    text += kPieces[Number(0, static_cast<int>(kPieces.size()) - 1)];
                    break;
                case 3:
                    text += GbkCharacter();
                    break;
                case 4:
                    text += "\x95\x32\x82\x36";
                    break;  // a four-byte character
                case 5:
                    text += Utf8Piece();
                    break;
                default:
                    text += static_cast<char>(Number(1, 255));
                    break;
            }
        }
        return text;
    }

    // Only characters that GBK has: ASCII without the zero, and the rows of common characters.
    Text ValidGbk(int maxCharacters = 24) {
        Text text;
        const int count = Number(0, maxCharacters);
        for (int i = 0; i < count; ++i) {
            if (Number(0, 1) == 0)
                text += static_cast<char>(Number(1, 127));
            else
                text += GbkCharacter();
        }
        return text;
    }

    // Each unit is written low byte first. A third of the units come from kUnits, which holds zero
    // and two values from the surrogate range; the others are drawn from 1 to 0xFFFF.
    Bytes WideBytes() {
        Bytes wide;
        const int units = Number(0, 24);
        for (int i = 0; i < units; ++i) {
            static const int kUnits[] = {0x0041, 0x4E2D, 0xD800, 0xDC00, 0xFFFD,
                                         0x0E01, 0x0000, 0x00E9, 0x20AC, 0xE000};
            const int unit = Number(0, 2) == 0 ? kUnits[Number(0, 9)] : Number(1, 0xFFFF);
            wide.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            wide.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        // One run in four appends a single byte, leaving an odd length that no whole unit covers.
        if (Number(0, 3) == 0) wide.push_back(static_cast<std::uint8_t>(Number(0, 255)));
        return wide;
    }

private:
    Text GbkCharacter() {
        // Both bytes lie between 0xB0 and 0xFE, so neither is ASCII or zero. The last row stops
        // its cells at 0xF9.
        const int row = Number(0xB0, 0xD7);
        const int cell = Number(0xA1, row == 0xD7 ? 0xF9 : 0xFE);
        return Text{static_cast<char>(row), static_cast<char>(cell)};
    }

    Text Utf8Piece() {
        static const std::vector<Text> kUtf8 = {
            "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xE0\xB8\x81",     "\xC3\xA9", "\xE4\xB8",
            "\xC0\xAF",     "\xED\xA0\x80",     "\xF4\x90\x80\x80", "\xA4\xA4", "\xC6\xA1",
        };
        return kUtf8[Number(0, static_cast<int>(kUtf8.size()) - 1)];
    }

    std::mt19937 m_engine;
};

bool HasNoZeroByte(const Text& text) { return text.find('\0') == Text::npos; }

// windows-936 output: ASCII, the single bytes 0x80 and 0xFF, or a lead byte with its trail byte.
bool IsWellFormedGbk(const Text& text) {
    // A lead byte with nothing after it, or a trail outside 0x40–0x7E and 0x80–0xFE, fails the
    // check.
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == 0) return false;
        if (b < 0x80 || b == 0x80 || b == 0xFF) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) return false;
        const auto t = static_cast<unsigned char>(text[i + 1]);
        if (!((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE))) return false;
        i += 2;
    }
    return true;
}

// Unlike the GBK check, this one rejects 0x80 and 0xFF. A digit as second byte opens the four-byte
// form, so "\x95\x32\x82\x36" from Next passes as lead, digit, 0x81–0xFE, digit.
bool IsWellFormedGb18030(const Text& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == 0 || b == 0x80 || b == 0xFF) return false;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) return false;
        const auto t = static_cast<unsigned char>(text[i + 1]);
        if (t >= 0x30 && t <= 0x39) {
            if (i + 3 >= text.size()) return false;
            const auto c = static_cast<unsigned char>(text[i + 2]);
            const auto d = static_cast<unsigned char>(text[i + 3]);
            if (c < 0x81 || c > 0xFE || d < 0x30 || d > 0x39) return false;
            i += 4;
        } else if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// Leads 0xC0, 0xC1 and 0xF5 upward fail at once, so the "\xC0\xAF" piece is rejected, and so is
// any continuation byte found where a lead should be.
bool IsWellFormedUtf8(const Text& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == 0) return false;
        int length = 0;
        char32_t point = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            point = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            point = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            point = b & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            point = (point << 6) | (c & 0x3F);
        }
        // Indexed by length, the minimum rejects overlong forms. "\xED\xA0\x80" builds 0xD800 and
        // fails as a surrogate. "\xF4\x90\x80\x80" builds 0x110000 and fails as past 0x10FFFF.
        const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < minimum[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Upper-case ASCII letters outside multi-byte characters.
bool HasAsciiUpperCase(const Text& text) {
    // The loop steps by CharLengthAt's lengths and tests only bytes where it reports one. So a
    // trail byte equal to "Z" inside a two-byte character does not count.
    for (std::size_t i = 0; i < text.size();) {
        const int length = CharLengthAt(text, i);
        if (length == 1 && text[i] >= 'A' && text[i] <= 'Z') return true;
        i += static_cast<std::size_t>(length);
    }
    return false;
}

// Handles only digits and upper-case A–F. Decode checks for those first, so lower-case hexadecimal
// is refused before reaching here.
int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Undoes the encoders' output; flags anything that is neither a plain byte nor "%" and two
// upper-case hexadecimal digits.
bool Decode(const Text& encoded, bool keepPlain, Text& decoded) {
    decoded.clear();
    for (std::size_t i = 0; i < encoded.size();) {
        const char c = encoded[i];
        if (c == '%') {
            // A "%" needs two bytes after it, so one in the last two places fails.
            if (i + 2 >= encoded.size()) return false;
            const char high = encoded[i + 1];
            const char low = encoded[i + 2];
            const auto isHex = [](char h) {
                return (h >= '0' && h <= '9') || (h >= 'A' && h <= 'F');
            };
            if (!isHex(high) || !isHex(low)) return false;
            decoded += static_cast<char>(HexValue(high) * 16 + HexValue(low));
            i += 3;
            continue;
        }
        // The plain set is 0x2C–0x39 (",", "-", ".", "/" and the digits) plus the ASCII letters,
        // the set the encoder cases keep. A plain byte is accepted only when keepPlain is true.
        const bool plain =
            (c >= 0x2C && c <= 0x39) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!keepPlain || !plain) return false;
        decoded += c;
        ++i;
    }
    return true;
}

TEST(WebTextFuzz, UrlParts) {
    RandomTexts random(0x5EED01);
    for (int run = 0; run < kRuns; ++run) {
        const Text url = (run % 3 == 0   ? ""
                          : run % 3 == 1 ? "http://"
                                         : "https://") +
                         random.Next();
        SCOPED_TRACE(url);
        const Text host = GetUrlHost(url);
        EXPECT_TRUE(HasNoZeroByte(host));
        EXPECT_EQ(host.find('/'), Text::npos);
        EXPECT_EQ(host.find(':'), Text::npos);
        EXPECT_FALSE(HasAsciiUpperCase(host));

        const Text path = GetUrlPath(url);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path[0], '/');
        // A path other than "/" must be the URL's own tail, so the path is cut from the text,
        // never rebuilt.
        EXPECT_TRUE(path == "/" || url.ends_with(path));
        // The port has no property checked; the call only has to return.
        GetUrlPort(url);
    }
}

TEST(WebTextFuzz, MarkerCuts) {
    RandomTexts random(0x5EED02);
    for (int run = 0; run < kRuns; ++run) {
        const Text text = random.Next();
        const Text left = random.Next(2);
        const Text right = random.Next(2);
        // start reaches three past either end, so starts below one and past the text are
        // exercised.
        const int start = random.Number(-3, static_cast<int>(text.size()) + 3);
        SCOPED_TRACE(text + " | " + left + " | " + right + " | " + std::to_string(start));

        const Text between = GetTextBetween(text, left, right, start, run % 2 == 0);
        // The between results must occur in the text, and the before result must be a prefix of
        // it.
        EXPECT_TRUE(between.empty() || text.find(between) != Text::npos);
        EXPECT_TRUE(text.starts_with(GetTextBefore(text, right, start, run % 2 == 0)));

        const Text noCase = GetTextBetweenNoCase(text, left, right, start);
        EXPECT_TRUE(noCase.empty() || text.find(noCase) != Text::npos);

        int pos = start;
        const std::optional<Text> altLeft =
            run % 3 == 0 ? std::optional<Text>(random.Next(1)) : std::nullopt;
        const Text at =
            GetTextBetweenAt(text, pos, left, altLeft, right, run % 2 == 0, run % 4 < 2);
        // A pos of -1 means no cut was found. Otherwise pos is a position counted from 1, at most
        // one past the end, and the result must be the text found there.
        if (pos == -1) {
            EXPECT_EQ(at, "");
        } else {
            ASSERT_GE(pos, 1);
            ASSERT_LE(pos, static_cast<int>(text.size()) + 1);
            EXPECT_EQ(text.substr(static_cast<std::size_t>(pos) - 1, at.size()), at);
        }
    }
}

TEST(WebTextFuzz, MergeCookiesGivesTheNormalForm) {
    RandomTexts random(0x5EED03);
    for (int run = 0; run < kRuns; ++run) {
        Text oldCookies = random.Next();
        Text newCookies = random.Next();
        SCOPED_TRACE(oldCookies + " | " + newCookies);
        // MergeCookies is expected to write its result back into oldCookies and return that same
        // text.
        const Text result = MergeCookies(oldCookies, newCookies);
        EXPECT_EQ(result, oldCookies);
        EXPECT_TRUE(HasNoZeroByte(oldCookies));
        // Both arguments are checked after the call: each, unless empty, must end in ";" and hold
        // nothing that TrimBlanks would remove.
        for (const Text* cookies : {&oldCookies, &newCookies}) {
            if (cookies->empty()) continue;
            EXPECT_EQ(cookies->back(), ';');
            EXPECT_EQ(TrimBlanks(*cookies), *cookies);
        }
    }
}

TEST(WebTextFuzz, ConversionsGiveWellFormedTexts) {
    RandomTexts random(0x5EED04);
    for (int run = 0; run < kRuns; ++run) {
        const Text text = random.Next();
        SCOPED_TRACE(text);
        EXPECT_TRUE(IsWellFormedGbk(Utf8ToGbk(text)));
        EXPECT_TRUE(IsWellFormedUtf8(GbkToUtf8(text)));
        EXPECT_TRUE(IsWellFormedGbk(Big5ToGbk(text)));
        EXPECT_TRUE(IsWellFormedGbk(Big5ToSimplifiedGbk(text)));

        const Text simplified = ToSimplifiedChinese(text);
        // ToSimplifiedChinese must keep the byte length of any input, whether well formed or not.
        EXPECT_EQ(simplified.size(), text.size());
        EXPECT_TRUE(HasNoZeroByte(simplified));

        // For each code page, a non-empty text must give whole two-byte units ending in a zero
        // unit, and the empty text must give nothing.
        for (const int codePage : {0, 936, 950, 65001}) {
            const Bytes wide = TextToWide(text, codePage);
            if (text.empty()) {
                EXPECT_TRUE(wide.empty());
                continue;
            }
            ASSERT_GE(wide.size(), 2u);
            ASSERT_EQ(wide.size() % 2, 0u);
            EXPECT_EQ(wide[wide.size() - 1], 0);
            EXPECT_EQ(wide[wide.size() - 2], 0);
        }
    }
}

TEST(WebTextFuzz, ValidGbkSurvivesTheRoundTrip) {
    RandomTexts random(0x5EED05);
    for (int run = 0; run < kRuns; ++run) {
        const Text text = random.ValidGbk();
        SCOPED_TRACE(text);
        // For text made only of ASCII and the generated GBK characters, the trip through UTF-8
        // must give back the same bytes.
        EXPECT_EQ(Utf8ToGbk(GbkToUtf8(text)), text);
        const Text simplified = ToSimplifiedChinese(text);
        EXPECT_EQ(simplified.size(), text.size());
        EXPECT_TRUE(IsWellFormedGbk(simplified));
    }
}

TEST(WebTextFuzz, WideTextsOfAnyShape) {
    RandomTexts random(0x5EED06);
    for (int run = 0; run < kRuns; ++run) {
        const Bytes wide = random.WideBytes();
        // WideToText with no code page must give well-formed GB18030. Pages 936 and 65001 get
        // their own checks, and 950 only the zero-byte one.
        EXPECT_TRUE(IsWellFormedGb18030(WideToText(wide)));
        EXPECT_TRUE(IsWellFormedGbk(WideToText(wide, 936)));
        EXPECT_TRUE(IsWellFormedUtf8(WideToText(wide, 65001)));
        EXPECT_TRUE(HasNoZeroByte(WideToText(wide, 950)));
    }
}

TEST(WebTextFuzz, EncodersRoundTrip) {
    RandomTexts random(0x5EED07);
    for (int run = 0; run < kEncoderRuns; ++run) {
        // Next(8) keeps each input short. keepPlain alternates, so even runs also check that plain
        // bytes pass through unencoded.
        const Text text = random.Next(8);
        const bool keepPlain = run % 2 == 0;
        SCOPED_TRACE(text);
        Text decoded;
        EXPECT_TRUE(Decode(UrlEncode(text, keepPlain), keepPlain, decoded));
        EXPECT_EQ(decoded, text);
        EXPECT_TRUE(Decode(UrlEncode(text, keepPlain, true), keepPlain, decoded));
        // In utf8 mode the encoders are expected to convert from GBK first, so the decoded bytes
        // equal GbkToUtf8(text), not the text itself.
        EXPECT_EQ(decoded, GbkToUtf8(text));
        EXPECT_TRUE(Decode(UrlEncodeUtf8(text, keepPlain), keepPlain, decoded));
        EXPECT_EQ(decoded, GbkToUtf8(text));
    }
}

}  // namespace
