#include "platform/text/encoding.h"

#include "platform/text/icu_handles.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>

namespace {

// A converter keeps state between calls, so each thread has its own.
UConverter* Gb18030() {
    thread_local ConverterPtr converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        return ConverterPtr(ucnv_open("gb18030", &status));
    }();
    return converter.get();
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
    const std::string utf8 = Utf16ToUtf8(TextToUtf16(text));
    return std::u8string(utf8.begin(), utf8.end());
}

Text Utf8ToText(std::u8string_view utf8) {
    return Utf16ToText(
        Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size())));
}

Text Utf8BytesToText(std::string_view utf8) { return Utf16ToText(Utf8ToUtf16(utf8)); }
