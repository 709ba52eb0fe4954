/*
 * Turns an HTML snippet into one line of plain text in two passes. The first replaces each tag
 * with a blank, decodes known entities and copies every other character whole, by its CharLengthAt
 * length. The second folds each run of blanks into one space before TrimBlanks cuts the ends.
 * Numeric entities reach program text through UTF-16.
 */
#include "platform/text/html_text.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/text/encoding.h"

namespace {

// A '<' starts a tag only before a letter, '/', '!' or '?', so "a < b" and a final '<' stay as
// text.
bool StartsTag(const Text& html, std::size_t i) {
    if (i + 1 >= html.size()) return false;
    const unsigned char next = static_cast<unsigned char>(html[i + 1]);
    return std::isalpha(next) || next == '/' || next == '!' || next == '?';
}

// The character a numeric entity's digits name; 0 when they name none.
char32_t NumericEntity(std::string_view digits, bool hex) {
    // Eight digits at most keep the value within char32_t: 99999999 or 0xFFFFFFFF.
    if (digits.empty() || digits.size() > 8) return 0;
    char32_t value = 0;
    for (char c : digits) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (hex ? !std::isxdigit(u) : !std::isdigit(u)) return 0;
        value = value * (hex ? 16 : 10) +
                static_cast<char32_t>(std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10);
    }
    // Surrogates, values past U+10FFFF and zero all give 0, so the entity stays as written.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return value;
}

Text CharacterText(char32_t c) {
    std::u16string utf16;
    if (c < 0x10000) {
        utf16.push_back(static_cast<char16_t>(c));
    } else {
        // Beyond the BMP a surrogate pair: U+1F600 gives 0xF600, hence 0xD83D then 0xDE00.
        c -= 0x10000;
        utf16.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        utf16.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
    return Utf16ToText(utf16);
}

// Decodes the entity at html[i] into out and gives its length; 0 when it is none.
std::size_t DecodeEntity(const Text& html, std::size_t i, Text& out) {
    static const std::pair<std::string_view, const char*> named[] = {
        {"&nbsp;", " "}, {"&amp;", "&"},   {"&lt;", "<"},
        {"&gt;", ">"},   {"&quot;", "\""}, {"&#39;", "'"},
    };
    const std::string_view rest = std::string_view(html).substr(i);
    for (const auto& [entity, text] : named) {
        if (rest.substr(0, entity.size()) == entity) {
            out += text;
            return entity.size();
        }
    }
    // The shortest numeric entity, "&#1;", has four bytes; the ';' must lie within twelve, room
    // for "&#x" and eight digits.
    if (rest.size() < 4 || rest[1] != '#') return 0;
    const std::size_t end = rest.find(';');
    if (end == std::string_view::npos || end > 12) return 0;
    const bool hex = rest[2] == 'x' || rest[2] == 'X';
    // For "&#x41;" the digits are "41", the character 'A', and the length returned is 6.
    const char32_t c = NumericEntity(rest.substr(hex ? 3 : 2, end - (hex ? 3 : 2)), hex);
    if (c == 0) return 0;
    out += CharacterText(c);
    return end + 1;
}

}  // namespace

Text CleanCellText(const Text& html) {
    Text text;
    text.reserve(html.size());
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<' && StartsTag(html, i)) {
            const std::size_t close = html.find('>', i);
            text += ' ';
            i = close == Text::npos ? html.size() : close + 1;
            continue;
        }
        if (c == '&') {
            if (const std::size_t n = DecodeEntity(html, i, text)) {
                i += n;
                continue;
            }
        }
        // A length of 0 still moves one byte, so the loop always ends.
        const std::size_t n = std::max<std::size_t>(CharLengthAt(html, i), 1);
        text.append(html, i, n);
        i += n;
    }

    Text blanksFolded;
    blanksFolded.reserve(text.size());
    bool lastBlank = false;
    for (std::size_t j = 0; j < text.size();) {
        const char c = text[j];
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            if (!lastBlank) blanksFolded += ' ';
            lastBlank = true;
            ++j;
            continue;
        }
        const std::size_t n = std::max<std::size_t>(CharLengthAt(text, j), 1);
        blanksFolded.append(text, j, n);
        lastBlank = false;
        j += n;
    }
    return TrimBlanks(blanksFolded);
}
