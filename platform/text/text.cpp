/*
 * Implements the text operations over GB18030 byte strings. CharLengthAt reads the encoding's
 * one-, two- and four-byte character shapes, and BoundarySearch builds on it to find a sought text
 * only where a character begins, optionally in ASCII-lower-cased copies. FindInText,
 * ReplaceSubtext and SplitText each drive one BoundarySearch from left to right, and StartIndex
 * turns their 1-based positions into byte indexes.
 */
#include "platform/text/text.h"

#include <algorithm>
#include <climits>

namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// Sizes above INT_MAX report as INT_MAX, since the public lengths and positions are ints.
int ClampToInt(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// Index of the first character boundary at or after target, walking from a known boundary.
std::size_t BoundaryAtOrAfter(const Text& text, std::size_t boundary, std::size_t target) {
    while (boundary < target && boundary < text.size()) boundary += CharLengthAt(text, boundary);
    // A target inside a character gives that character's end: from 0 over a two-byte character
    // with target 1 gives 2.
    return boundary;
}

// Folds the ASCII letters that begin a character; trail bytes keep their value even when they
// look like letters.
Text FoldCase(const Text& text, bool upper) {
    Text folded = text;
    // Steps by the original text's character lengths. Folding never changes a byte count, so
    // indexes in a folded copy match the original's, which BoundarySearch relies on.
    for (std::size_t i = 0; i < folded.size(); i += CharLengthAt(text, i)) {
        const char c = folded[i];
        if (upper && c >= 'a' && c <= 'z') folded[i] = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') folded[i] = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// Finds sought at character boundaries only. The cursor moves forward only, so a left-to-right
// run of searches over one text costs one pass over its boundaries.
class BoundarySearch {
public:
    // Both texts are folded once per object, not per call. m_text is held by reference, so the
    // text must outlive the search.
    BoundarySearch(const Text& text, const Text& sought, bool ignoreCase)
        : m_text(text),
          m_haystack(ignoreCase ? FoldCase(text, false) : Text()),
          m_needle(ignoreCase ? FoldCase(sought, false) : sought),
          m_ignoreCase(ignoreCase) {}

    // Byte index of the first match at a boundary at or after from, or npos.
    std::size_t Next(std::size_t from) {
        const Text& haystack = m_ignoreCase ? m_haystack : m_text;
        // An empty needle would match everywhere, so it reports no match.
        if (m_needle.empty()) return Text::npos;
        // The cursor only moves forward; a from behind it starts at the cursor.
        m_boundary = BoundaryAtOrAfter(m_text, m_boundary, from);
        while (m_boundary < haystack.size()) {
            const std::size_t candidate = haystack.find(m_needle, m_boundary);
            if (candidate == Text::npos) return Text::npos;
            // Equality means the candidate begins a character. Otherwise the cursor now lies past
            // the candidate, so the next find cannot return it again.
            m_boundary = BoundaryAtOrAfter(m_text, m_boundary, candidate);
            if (m_boundary == candidate) return candidate;
            // The candidate began inside a character; look again from the next boundary.
        }
        return Text::npos;
    }

private:
    const Text& m_text;
    Text m_haystack;
    Text m_needle;
    bool m_ignoreCase;
    std::size_t m_boundary = 0;
};

// 0 and 1 both give byte 0, 5 gives byte 4, and negatives give 0.
std::size_t StartIndex(int start) { return start <= 1 ? 0 : static_cast<std::size_t>(start) - 1; }

bool IsBlankAt(const Text& text, std::size_t index, int length) {
    // The two-byte blank is the full-width one, bytes 0xA1 0xA1.
    if (length == 1) return text[index] == ' ';
    return length == 2 && static_cast<unsigned char>(text[index]) == 0xA1 &&
           static_cast<unsigned char>(text[index + 1]) == 0xA1;
}

}  // namespace

int CharLengthAt(const Text& text, std::size_t index) {
    if (index >= text.size()) return 0;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(index);
    // A byte outside the lead range, or a lead at the last byte, is a character of its own.
    if (!InRange(lead, 0x81, 0xFE)) return 1;
    if (index + 1 >= text.size()) return 1;
    const unsigned char second = at(index + 1);
    // A digit second byte starts the four-byte form lead, digit, lead, digit; if the last two
    // bytes are missing or out of range, the lead stands alone.
    if (InRange(second, 0x30, 0x39)) {
        if (index + 3 < text.size() && InRange(at(index + 2), 0x81, 0xFE) &&
            InRange(at(index + 3), 0x30, 0x39))
            return 4;
        return 1;
    }
    if (InRange(second, 0x40, 0x7E) || InRange(second, 0x80, 0xFE)) return 2;
    return 1;
}

int FindInText(const Text& text, const Text& sought, int start, bool ignoreCase) {
    const std::size_t from = StartIndex(start);
    if (sought.empty() || from >= text.size()) return -1;
    BoundarySearch search(text, sought, ignoreCase);
    const std::size_t found = search.Next(from);
    // Back to a 1-based position.
    return found == Text::npos ? -1 : ClampToInt(found + 1);
}

int GetTextLength(const Text& text) { return ClampToInt(text.size()); }

Text GetLeftText(const Text& text, int n) {
    if (n <= 0) return {};
    return text.substr(0, static_cast<std::size_t>(n));
}

Text GetRightText(const Text& text, int n) {
    if (n <= 0) return {};
    // Clamped so a large n gives the whole text rather than underflowing text.size() - count.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(n));
    return text.substr(text.size() - count);
}

Text GetMidText(const Text& text, int start, int n) {
    const std::size_t from = StartIndex(start);
    if (n <= 0 || from >= text.size()) return {};
    return text.substr(from, static_cast<std::size_t>(n));
}

Text ReplaceSubtext(const Text& text, const Text& sought, const Text& replacement, int start,
                    int count, bool ignoreCase) {
    const std::size_t from = StartIndex(start);
    if (sought.empty() || count == 0 || from >= text.size()) return text;
    BoundarySearch search(text, sought, ignoreCase);
    Text result;
    std::size_t copied = 0;  // bytes of text already in result
    std::size_t next = from;
    for (int done = 0; count < 0 || done < count; ++done) {
        const std::size_t found = search.Next(next);
        if (found == Text::npos) break;
        // Copies the untouched bytes since the last match; on the first round this keeps the text
        // before start.
        result.append(text, copied, found - copied);
        result += replacement;
        copied = found + sought.size();
        // Resumes past the replaced bytes, so an occurrence overlapping the previous one is not
        // found.
        next = copied;
    }
    result.append(text, copied, Text::npos);
    return result;
}

Text ReplaceSpan(const Text& text, int start, int n, const Text& replacement) {
    // A start past the end clamps to text.size() with a count of 0, so "abc" at start 10 appends
    // the replacement.
    const std::size_t from = std::min(StartIndex(start), text.size());
    const std::size_t count =
        n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), text.size() - from);
    Text result = text;
    result.replace(from, count, replacement);
    return result;
}

Text TrimBlanks(const Text& text) {
    std::size_t first = text.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const int length = CharLengthAt(text, i);
        if (!IsBlankAt(text, i, length)) {
            // first is the earliest non-blank character and end the byte after the latest one: "
            // ab " gives 2 and 4, so "ab". All blanks leave first >= end.
            first = std::min(first, i);
            end = i + static_cast<std::size_t>(length);
        }
        i += static_cast<std::size_t>(length);
    }
    if (first >= end) return {};
    return text.substr(first, end - first);
}

Texts SplitText(const Text& text, const Text& separator) {
    if (text.empty()) return {};
    if (separator.empty()) return {text};
    BoundarySearch search(text, separator, false);
    Texts pieces;
    std::size_t pieceStart = 0;
    for (std::size_t found = search.Next(0); found != Text::npos; found = search.Next(pieceStart)) {
        pieces.push_back(text.substr(pieceStart, found - pieceStart));
        pieceStart = found + separator.size();
    }
    // A separator at the very end leaves pieceStart at text.size(), so no empty last piece:
    // "a,,b," gives "a", "", "b".
    if (pieceStart < text.size()) pieces.push_back(text.substr(pieceStart));
    return pieces;
}

int CompareText(const Text& a, const Text& b, bool ignoreCase) {
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    const int order = ignoreCase ? FoldCase(a, false).compare(FoldCase(b, false)) : a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

Text ToLowerText(const Text& text) { return FoldCase(text, false); }

Text ToUpperText(const Text& text) { return FoldCase(text, true); }

Text CreateBlankText(int n) { return n <= 0 ? Text() : Text(static_cast<std::size_t>(n), ' '); }

Bytes CreateZeroBytes(int n) { return n <= 0 ? Bytes() : Bytes(static_cast<std::size_t>(n), 0); }

Text ByteToChar(int byte) {
    const char c = static_cast<char>(byte & 0xFF);
    // 0x141 keeps 0x41 and gives "A"; a zero byte never enters a text.
    return c == '\0' ? Text() : Text(1, c);
}

Text ToHexText(long long n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The unsigned conversion gives a negative number its two's complement, so -1 yields sixteen F
    // digits; the do-while makes 0 give "0".
    auto value = static_cast<unsigned long long>(n);
    Text digits;
    do {
        digits += kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

Bytes TextToBytes(const Text& text) { return Bytes(text.begin(), text.end()); }

int GetBytesLength(const Bytes& bytes) { return ClampToInt(bytes.size()); }

Bytes GetLeftBytes(const Bytes& bytes, int n) {
    if (n <= 0) return {};
    // Clamped like GetRightText so the iterator arithmetic stays inside the vector.
    const std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(n));
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}
