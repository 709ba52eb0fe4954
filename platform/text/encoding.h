#pragma once
// The runtime's own boundary between program texts (GB18030) and Unicode.
// Invalid input is replaced by U+FFFD, never dropped and never a failure.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/text.h"

std::u16string TextToUtf16(std::string_view text);
Text Utf16ToText(std::u16string_view utf16);

std::u8string TextToUtf8(std::string_view text);
Text Utf8ToText(std::u8string_view utf8);
// The same over plain bytes, for data that arrives or leaves as UTF-8 (pages, files, databases).
std::string TextToUtf8Bytes(std::string_view text);
Text Utf8BytesToText(std::string_view utf8);
// Utf8BytesToText's text written at out, which has room for twice utf8's bytes, for readers that
// convert many texts into one buffer; its end. Null, with out's bytes undefined, where utf8 holds
// what only Utf8BytesToText takes: a zero byte, invalid UTF-8 or a character beyond the BMP.
char* Utf8BytesToTextAt(std::string_view utf8, char* out);

// The UTF-8 character that starts at at, which is moved past it; kNotUtf8 (and at moved past the
// lead byte) for a byte that does not start a valid, shortest-form character. at < end.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
inline char32_t NextUtf8(const unsigned char*& at, const unsigned char* end) {
    const unsigned lead = *at++;
    if (lead < 0x80) return lead;
    std::size_t length;
    char32_t least;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, least = 0x80, code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, least = 0x10000, code = lead & 0x07u;
    } else {
        return kNotUtf8;
    }
    if (static_cast<std::size_t>(end - at) < length - 1) return kNotUtf8;
    for (std::size_t k = 1; k < length; ++k) {
        if ((at[k - 1] & 0xC0) != 0x80) return kNotUtf8;
        code = (code << 6) | (at[k - 1] & 0x3Fu);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kNotUtf8;
    at += length - 1;
    return code;
}
