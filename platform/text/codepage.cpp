/*
 * Windows-style code-page conversion and Chinese simplification built on ICU. Wide text travels as
 * little-endian 16-bit units in byte buffers. Each entry point checks its arguments, opens a fresh
 * converter for the code page, converts through ToUnits or FromUnits, and hands the result to
 * DeliverUnits or DeliverBytes. These follow the Windows convention: a size of zero asks for the
 * needed count, too small a buffer gives 0, and any failure gives 0. LCMapStringA walks GBK byte
 * pairs and replaces each one the ICU Traditional-Simplified transliterator maps to another single
 * two-byte GBK character.
 */
#include "platform/text/codepage.h"

#include "platform/text/icu_handles.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utrans.h>

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Keeps every buffer size within int, at up to four bytes a unit and a terminating zero.
constexpr std::size_t kMaxLength = INT_MAX / 8;

// An unknown code page gives nullptr, which makes every conversion on it return 0.
const char* ConverterName(int codePage) {
    switch (codePage) {
        case kCodePageDefault:
            return "gb18030";
        case kCodePageGbk:
            return "windows-936-2000";
        case kCodePageBig5:
            return "windows-950-2000";
        case kCodePageUtf8:
            return "UTF-8";
        default:
            return nullptr;
    }
}

// The ConverterPtr owns the converter and closes it when it goes. nullptr means the page is
// unknown or ICU could not open the converter.
ConverterPtr OpenConverter(int codePage) {
    const char* name = ConverterName(codePage);
    if (name == nullptr) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    return converter;
}

std::optional<std::u16string> ToUnits(UConverter* converter, std::string_view bytes) {
    // No known code page gives more units than bytes; the retry covers any that would.
    std::u16string units(bytes.size() + 1, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                          static_cast<int32_t>(bytes.size()), &status);
        // On overflow ICU reports the full length it needs. The second attempt uses that length
        // plus one, and a second overflow gives nullopt.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            units.assign(static_cast<std::size_t>(length) + 1, u'\0');
            continue;
        }
        if (U_FAILURE(status)) return std::nullopt;
        units.resize(static_cast<std::size_t>(length));
        return units;
    }
    return std::nullopt;
}

std::optional<std::string> FromUnits(UConverter* converter, std::u16string_view units) {
    // A unit never takes more than four bytes, its substitute included.
    std::string bytes(units.size() * 4 + 1, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()),
                            units.data(), static_cast<int32_t>(units.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            bytes.assign(static_cast<std::size_t>(length) + 1, '\0');
            continue;
        }
        if (U_FAILURE(status)) return std::nullopt;
        bytes.resize(static_cast<std::size_t>(length));
        return bytes;
    }
    return std::nullopt;
}

// The flag is mutable because ICU passes the callback context as a const pointer. The converter
// keeps only a pointer to the watch, so the watch must outlive every conversion made after it is
// installed; each caller installs a fresh one before converting.
struct SubstitutionWatch {
    mutable bool used = false;
};

void U_CALLCONV SubstituteAndNote(const void* context, UConverterFromUnicodeArgs* args,
                                  const UChar* codeUnits, int32_t length, UChar32 codePoint,
                                  UConverterCallbackReason reason, UErrorCode* status) {
    // Only real substitutions set the flag; ICU's other callback reasons, such as reset or close,
    // pass straight through.
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR)
        static_cast<const SubstitutionWatch*>(context)->used = true;
    // The character is then replaced with the converter's substitution bytes, as ICU's standard
    // callback does.
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, status);
}

bool WatchSubstitutions(UConverter* converter, const SubstitutionWatch& watch) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter, SubstituteAndNote, &watch, nullptr, nullptr, &status);
    return U_SUCCESS(status);
}

bool SetDefaultChar(UConverter* converter, const char* defaultChar) {
    std::string_view chars = "?";
    if (defaultChar != nullptr) {
        // Reads at most five bytes. One to four become the substitute; an empty string or one of
        // five bytes or more falls back to "?". For example, "abcde" yields "?".
        const std::size_t length = strnlen(defaultChar, 5);
        if (length >= 1 && length <= 4) chars = std::string_view(defaultChar, length);
    }
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(converter, chars.data(), static_cast<int8_t>(chars.size()), &status);
    return U_SUCCESS(status);
}

// Units up to and including the first zero unit, or the given number of units.
std::u16string ReadUnits(const std::uint8_t* wide, int wideLength) {
    std::u16string units;
    for (std::size_t i = 0; wideLength == -1 || i < static_cast<std::size_t>(wideLength); ++i) {
        // Little-endian: bytes 0x41 0x00 give u'A'. With -1 the terminating zero unit is kept in
        // the result.
        const auto unit = static_cast<char16_t>(wide[2 * i] | (wide[2 * i + 1] << 8));
        units.push_back(unit);
        if (wideLength == -1 && unit == u'\0') break;
    }
    return units;
}

int DeliverUnits(const std::u16string& units, std::uint8_t* wide, int wideSize) {
    const int needed = static_cast<int>(units.size());
    // A size of zero is a query that returns the count without writing anything. A buffer that is
    // too small gets nothing: for example, 5 needed units and a size of 4 return 0.
    if (wideSize == 0) return needed;
    // The count is of 16-bit units, so wide must hold twice that many bytes.
    if (needed > wideSize) return 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        wide[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
        wide[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
    return needed;
}

int DeliverBytes(const std::string& bytes, char* text, int textSize) {
    const int needed = static_cast<int>(bytes.size());
    // No terminating zero is added here; one is delivered only when it is part of bytes.
    if (textSize == 0) return needed;
    if (needed > textSize) return 0;
    std::memcpy(text, bytes.data(), bytes.size());
    return needed;
}

bool IsGbkLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
// Byte 0x7F is never a trail byte.
bool IsGbkTrail(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

UTransliterator* TraditionalToSimplified() {
    // Building the transliterator takes a while, and one may not be shared between threads.
    thread_local const TransliteratorPtr transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        TransliteratorPtr opened(utrans_openU(u"Traditional-Simplified", -1, UTRANS_FORWARD,
                                              nullptr, 0, nullptr, &status));
        if (U_FAILURE(status)) return TransliteratorPtr();
        return opened;
    }();
    return transliterator.get();
}

// The simplified form of one two-byte GBK character, when it is again one two-byte character.
std::optional<std::string> SimplifyCharacter(UConverter* gbk, UTransliterator* transliterator,
                                             std::string_view character) {
    const std::optional<std::u16string> units = ToUnits(gbk, character);
    // Exactly one decoded unit is needed. U+FFFD, the replacement character, means the pair did
    // not decode.
    if (!units || units->size() != 1 || (*units)[0] == u'\xFFFD') return std::nullopt;

    UChar buffer[16] = {(*units)[0]};
    int32_t length = 1;
    int32_t limit = 1;
    UErrorCode status = U_ZERO_ERROR;
    // The transliterator works in place in a 16-unit buffer; a result that does not fit is
    // rejected by the length check below.
    utrans_transUChars(transliterator, buffer, &length, 16, 0, &limit, &status);
    if (U_FAILURE(status) || length < 1 || length > 16) return std::nullopt;
    // A character that maps to itself needs no replacement.
    if (length == 1 && buffer[0] == (*units)[0]) return std::nullopt;

    SubstitutionWatch watch;
    if (!WatchSubstitutions(gbk, watch)) return std::nullopt;
    const std::optional<std::string> mapped =
        FromUnits(gbk, std::u16string_view(buffer, static_cast<std::size_t>(length)));
    // The result is rejected if any unit had to be substituted or if it is not exactly as long as
    // the original pair. That keeps every later byte at its place in the string.
    if (!mapped || watch.used || mapped->size() != character.size()) return std::nullopt;
    return mapped;
}

}  // namespace

int MultiByteToWideChar(int codePage, unsigned flags, const char* text, int textLength,
                        std::uint8_t* wide, int wideSize) {
    // Any nonzero flag is refused. textLength -1 means a zero-terminated text, and 0 is refused.
    if (flags != 0 || text == nullptr || textLength == 0 || textLength < -1 || wideSize < 0 ||
        (wideSize > 0 && wide == nullptr))
        return 0;
    // With -1 the returned count includes the terminating zero: "ab" gives 3 units.
    const bool terminated = textLength == -1;
    const std::size_t byteCount =
        terminated ? std::strlen(text) : static_cast<std::size_t>(textLength);
    if (byteCount > kMaxLength) return 0;

    const ConverterPtr converter = OpenConverter(codePage);
    if (!converter) return 0;
    std::optional<std::u16string> units =
        ToUnits(converter.get(), std::string_view(text, byteCount));
    if (!units) return 0;
    // The zero is added after the conversion, so a character cut short at the end cannot
    // swallow it.
    if (terminated) units->push_back(u'\0');
    return DeliverUnits(*units, wide, wideSize);
}

int WideCharToMultiByte(int codePage, unsigned flags, const std::uint8_t* wide, int wideLength,
                        char* text, int textSize, const char* defaultChar, bool* usedDefault) {
    // Cleared first, so it reads false after any failure.
    if (usedDefault != nullptr) *usedDefault = false;
    if (flags != 0 || wide == nullptr || wideLength == 0 || wideLength < -1 || textSize < 0 ||
        (textSize > 0 && text == nullptr))
        return 0;
    const std::u16string units = ReadUnits(wide, wideLength);
    if (units.size() > kMaxLength) return 0;

    const ConverterPtr converter = OpenConverter(codePage);
    if (!converter) return 0;
    // The UTF-8 converter gets no default character. Its substitutions are still watched and
    // reported through usedDefault.
    if (codePage != kCodePageUtf8 && !SetDefaultChar(converter.get(), defaultChar)) return 0;
    SubstitutionWatch watch;
    if (!WatchSubstitutions(converter.get(), watch)) return 0;
    const std::optional<std::string> bytes = FromUnits(converter.get(), units);
    if (!bytes) return 0;
    // Set before delivery, so a size query with textSize 0 also reports whether a default was
    // used.
    if (usedDefault != nullptr) *usedDefault = watch.used;
    return DeliverBytes(*bytes, text, textSize);
}

int LCMapStringA(unsigned locale, unsigned mapFlags, const char* source, int sourceLength,
                 char* destination, int destinationSize) {
    if (locale != kLocaleChinesePrc || mapFlags != kMapSimplifiedChinese || source == nullptr ||
        sourceLength == 0 || sourceLength < -1 || destinationSize < 0 ||
        (destinationSize > 0 && destination == nullptr))
        return 0;
    // With -1 the terminating zero byte is counted. It is not a GBK lead byte, so it is copied
    // unchanged.
    const std::size_t length =
        sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
    if (length > kMaxLength) return 0;

    // A fresh GBK converter is opened for each call. The transliterator is per thread and reused.
    const ConverterPtr gbk = OpenConverter(kCodePageGbk);
    UTransliterator* transliterator = TraditionalToSimplified();
    if (!gbk || transliterator == nullptr) return 0;

    const std::string_view text(source, length);
    std::string mapped(text);
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A byte that is not a lead, a lead at the very end, or a lead followed by a non-trail
        // byte is copied as it is and skipped by one. The next byte is then tested as a possible
        // lead.
        if (!IsGbkLead(lead) || i + 1 >= text.size() ||
            !IsGbkTrail(static_cast<unsigned char>(text[i + 1]))) {
            ++i;
            continue;
        }
        // One character at a time: a mapping that changed the length would shift the rest.
        if (const auto simplified = SimplifyCharacter(gbk.get(), transliterator, text.substr(i, 2)))
            mapped.replace(i, 2, *simplified);
        // Each valid pair advances by two whether or not it was replaced. Positions in mapped and
        // text stay aligned because a replacement is always two bytes.
        i += 2;
    }
    return DeliverBytes(mapped, destination, destinationSize);
}
