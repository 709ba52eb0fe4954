/*
 * Percent-encodes a text byte by byte, taking its GBK bytes or, when asked, its UTF-8 bytes. With
 * keepPlain, plain bytes pass through unchanged.
 */
#include "web/percent_encoding.h"

#include "platform/forms/runtime.h"
#include "web/code_pages.h"

namespace {

// "," "-" "." "/", the digits and the ASCII letters; "_" and "~" are not plain here.
bool IsPlainByte(std::uint8_t b) {
    return (b >= 0x2C && b <= 0x39) || (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A);
}

Text TwoHexDigits(std::uint8_t b) {
    Text hex = ToHexText(b);
    // A byte below 16 gives only one hex digit, so a leading 0 is added: 10 becomes "0" followed
    // by its single digit.
    if (GetTextLength(hex) < 2) hex = "0" + hex;
    return hex;
}

}  // namespace

Text UrlEncodeUtf8(const Text& text, bool keepPlain) { return UrlEncode(text, keepPlain, true); }

Text UrlEncode(const Text& text, bool keepPlain, bool utf8) {
    const Bytes bytes = utf8 ? TextToBytes(GbkToUtf8(text)) : TextToBytes(text);
    Text result;
    for (const std::uint8_t b : bytes) {
        if (keepPlain && IsPlainByte(b))
            result += ByteToChar(b);
        else
            result += "%" + TwoHexDigits(b);
        ProcessPendingEvents();
    }
    return result;
}
