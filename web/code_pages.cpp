#include "web/code_pages.h"

#include "platform/text/codepage.h"

namespace {

// An empty text is an absent one: a conversion has nothing to measure and yields the empty value.
const char* TextOrAbsent(const Text& text) { return text.empty() ? nullptr : text.c_str(); }

// A wide text is read up to its zero unit; one that lacks it gets it here, so that the reading
// stops inside the byte string.
Bytes EndingWithZeroUnit(const Bytes& wide) {
    Bytes units;
    for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
        units.push_back(wide[i]);
        units.push_back(wide[i + 1]);
        if (wide[i] == 0 && wide[i + 1] == 0) return units;
    }
    if (!units.empty()) units.insert(units.end(), {0, 0});
    return units;
}

const std::uint8_t* BytesOrAbsent(const Bytes& bytes) {
    return bytes.empty() ? nullptr : bytes.data();
}

Text UpToFirstZeroByte(const Text& buffer) { return Text(buffer.c_str()); }

}  // namespace

Bytes TextToWide(const Text& text, int codePage) {
    const int n = MultiByteToWideChar(codePage, 0, TextOrAbsent(text), -1, nullptr, 0);
    Bytes buffer = CreateZeroBytes(2 * n);
    MultiByteToWideChar(codePage, 0, TextOrAbsent(text), -1, buffer.data(), n);
    return buffer;
}

Text WideToText(const Bytes& wide, int codePage) {
    const Bytes units = EndingWithZeroUnit(wide);
    const int m =
        WideCharToMultiByte(codePage, 0, BytesOrAbsent(units), -1, nullptr, 0, nullptr, nullptr);
    Text buffer = CreateBlankText(2 * m);
    WideCharToMultiByte(codePage, 0, BytesOrAbsent(units), -1, buffer.data(), 2 * m, nullptr,
                        nullptr);
    return UpToFirstZeroByte(buffer);
}

Text Utf8ToGbk(const Text& text) { return WideToText(TextToWide(text), 936); }

Text GbkToUtf8(const Text& text) { return WideToText(TextToWide(text, 936), 65001); }

Text Big5ToGbk(const Text& text) {
    const int n = MultiByteToWideChar(950, 0, TextOrAbsent(text), -1, nullptr, 0);
    Bytes wide = BuildZeroBytes(2 * n);
    MultiByteToWideChar(950, 0, TextOrAbsent(text), -1, wide.data(), n);
    const int units = GetBytesLength(wide) / 2;
    // An empty default character would put a zero byte into the text and cut it short there;
    // the platform takes it for "?".
    const char* defaultChar = "";
    const int k =
        WideCharToMultiByte(936, 0, BytesOrAbsent(wide), units, nullptr, 0, defaultChar, nullptr);
    Text out = BuildBlankText(k);
    WideCharToMultiByte(936, 0, BytesOrAbsent(wide), units, out.data(), k, defaultChar, nullptr);
    return UpToFirstZeroByte(out);
}

Text ToSimplifiedChinese(const Text& text) {
    const int len = GetTextLength(text);
    Text out = CreateBlankText(len);
    LCMapStringA(0x0804, 0x02000000, TextOrAbsent(text), len, out.data(), len);
    return UpToFirstZeroByte(out);
}

Text Big5ToSimplifiedGbk(const Text& text) { return ToSimplifiedChinese(Big5ToGbk(text)); }

Bytes BuildZeroBytes(int n) { return CreateZeroBytes(n); }

Text BuildBlankText(int n) { return CreateBlankText(n); }
