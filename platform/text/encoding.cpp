#include "platform/text/encoding.h"

#include "platform/text/icu_handles.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A converter keeps state between calls, so each thread has its own.
UConverter* Gb18030() {
    thread_local ConverterPtr converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        return ConverterPtr(ucnv_open("gb18030", &status));
    }();
    return converter.get();
}

UConverter* Utf8Converter() {
    thread_local ConverterPtr converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        return ConverterPtr(ucnv_open("utf-8", &status));
    }();
    return converter.get();
}

// ASCII reads the same in both encodings, and most database cells and paths are ASCII. A zero
// byte takes the long way, which drops it from a text.
bool IsAsciiWithoutZero(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c - 1) >= 0x7F) return false;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    if (utf8.empty()) return {};
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    if (utf16.empty()) return {};
    std::string out(utf16.size() * 3 + 1, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
                       static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Each BMP character's GB18030 bytes, big-endian in one word: two bytes, or four where the
// second byte is a digit; empty when the converter gave an unexpected form. Read once from the
// converter itself, so that a cell converted through the table reads exactly as through the
// converter, at a fraction of its cost per call.
const std::vector<std::uint32_t>& Gb18030OfBmp() {
    static const std::vector<std::uint32_t> table = []() -> std::vector<std::uint32_t> {
        UErrorCode status = U_ZERO_ERROR;
        const ConverterPtr converter(ucnv_open("gb18030", &status));
        if (!converter) return {};
        std::u16string all;
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            if (c < 0xD800 || c > 0xDFFF) all.push_back(static_cast<char16_t>(c));
        }
        std::string bytes(all.size() * 4, '\0');
        const int32_t length =
            ucnv_fromUChars(converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                            all.data(), static_cast<int32_t>(all.size()), &status);
        if (U_FAILURE(status)) return {};
        std::vector<std::uint32_t> codes(0x10000, 0);
        const auto* out = reinterpret_cast<const unsigned char*>(bytes.data());
        std::size_t at = 0;
        for (const char16_t c : all) {
            if (at + 2 > static_cast<std::size_t>(length) || out[at] < 0x81) return {};
            const bool four = out[at + 1] >= 0x30 && out[at + 1] <= 0x39;
            const std::size_t n = four ? 4 : 2;
            if (at + n > static_cast<std::size_t>(length)) return {};
            std::uint32_t code = 0;
            for (std::size_t k = 0; k < n; ++k) code = (code << 8) | out[at + k];
            codes[c] = code;
            at += n;
        }
        if (at != static_cast<std::size_t>(length)) return {};
        return codes;
    }();
    return table;
}

}  // namespace

std::u16string TextToUtf16(std::string_view text) {
    UConverter* converter = Gb18030();
    if (text.empty() || converter == nullptr) return {};
    // A GB18030 character of n bytes never needs more than n UTF-16 units.
    std::u16string out(text.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                         text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

Text Utf16ToText(std::u16string_view utf16) {
    UConverter* converter = Gb18030();
    if (utf16.empty() || converter == nullptr) return {};
    // At most 4 bytes per unit (a surrogate pair makes one 4-byte character).
    std::string out(utf16.size() * 4 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()), utf16.data(),
                        static_cast<int32_t>(utf16.size()), &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(length));
    // A text holds no zero byte.
    std::erase(out, '\0');
    return out;
}

std::u8string TextToUtf8(std::string_view text) {
    const std::string utf8 = TextToUtf8Bytes(text);
    return std::u8string(utf8.begin(), utf8.end());
}

std::string TextToUtf8Bytes(std::string_view text) {
    if (IsAsciiWithoutZero(text)) return std::string(text);
    return Utf16ToUtf8(TextToUtf16(text));
}

Text Utf8ToText(std::u8string_view utf8) {
    return Utf16ToText(
        Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size())));
}

char* Utf8BytesToTextAt(std::string_view utf8, char* out) {
    const std::vector<std::uint32_t>& codes = Gb18030OfBmp();
    if (codes.empty()) return nullptr;
    const std::uint32_t* const table = codes.data();
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = in + utf8.size();
    constexpr std::uint64_t kLows = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    while (in < end) {
        // Eight ASCII bytes at a time: phones, amounts, dates and waybills are ASCII.
        if (end - in >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in, 8);
            if ((word & kHighs) == 0 && ((word - kLows) & ~word & kHighs) == 0) {
                std::memcpy(out, in, 8);
                in += 8;
                out += 8;
                continue;
            }
        }
        char32_t c;
        const unsigned lead = *in;
        if (((lead >= 0xE1 && lead <= 0xEC) || lead >= 0xEE) && lead <= 0xEF && end - in >= 3 &&
            (in[1] & 0xC0) == 0x80 && (in[2] & 0xC0) == 0x80) {
            // Three bytes, as Chinese takes; after these leads any two trail bytes make a valid
            // character, never a surrogate or a longer form than needed.
            c = ((lead & 0x0Fu) << 12) | ((in[1] & 0x3Fu) << 6) | (in[2] & 0x3Fu);
            in += 3;
        } else {
            c = NextUtf8(in, end);
            // A zero byte, invalid bytes and characters beyond the BMP: kNotUtf8 is above 0xFFFF.
            if (c == 0 || c > 0xFFFF) return nullptr;
        }
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        const std::uint32_t code = table[c];
        if (code > 0xFFFF) {
            *out++ = static_cast<char>(code >> 24);
            *out++ = static_cast<char>(code >> 16);
        }
        *out++ = static_cast<char>(code >> 8);
        *out++ = static_cast<char>(code);
    }
    return out;
}

Text Utf8BytesToText(std::string_view utf8) {
    if (IsAsciiWithoutZero(utf8)) return Text(utf8);
    {
        constexpr std::size_t kScratchBytes = 2048;
        char scratch[kScratchBytes];
        std::string large;
        if (utf8.size() * 2 > kScratchBytes) large.resize(utf8.size() * 2);
        char* const begin = large.empty() ? scratch : large.data();
        if (const char* const end = Utf8BytesToTextAt(utf8, begin)) {
            return Text(begin, static_cast<std::size_t>(end - begin));
        }
    }
    UConverter* gb18030 = Gb18030();
    UConverter* fromUtf8 = Utf8Converter();
    if (gb18030 == nullptr || fromUtf8 == nullptr) return Utf16ToText(Utf8ToUtf16(utf8));
    // Straight from one to the other, without a UTF-16 copy, and for a short input through the
    // thread's scratch buffer so that a short text needs no allocation: database reads convert
    // every cell. Each input byte gives at most four output bytes (an invalid byte becomes
    // U+FFFD, four bytes in GB18030).
    constexpr std::size_t kScratchBytes = 4096;
    const std::size_t room = utf8.size() * 4 + 4;
    thread_local std::string scratch(kScratchBytes, '\0');
    std::string large;
    if (room > scratch.size()) large.resize(room);
    char* const begin = large.empty() ? scratch.data() : large.data();
    UErrorCode status = U_ZERO_ERROR;
    char* target = begin;
    const char* source = utf8.data();
    ucnv_convertEx(gb18030, fromUtf8, &target, begin + room, &source, utf8.data() + utf8.size(),
                   nullptr, nullptr, nullptr, nullptr, true, true, &status);
    if (U_FAILURE(status)) return Utf16ToText(Utf8ToUtf16(utf8));
    Text out(begin, static_cast<std::size_t>(target - begin));
    // A text holds no zero byte.
    std::erase(out, '\0');
    return out;
}
