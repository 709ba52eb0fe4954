#include "platform/forms/wrapped_text_height.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>

#include <array>
#include <cmath>
#include <limits>

#include "platform/forms/qt_text.h"

namespace {

constexpr std::size_t kCodes = 1 << 16;
// More mixes of fonts than a line's bit mask holds: such texts are laid out in full.
constexpr std::uint8_t kTooManyMixes = 32;
// Longer texts are laid out in full.
constexpr std::size_t kMostCharacters = 256;

bool IsHan(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF); }

// What a line is measured by without laying it out: a printable ASCII character other than the
// blank, or an ideograph. Others take fonts that depend on the script of the text around them.
bool IsPlain(const QString& text) {
    if (text.size() != 1) return false;
    const char16_t c = text[0].unicode();
    return (c > 0x20 && c < 0x7F) || IsHan(c);
}

QString CodeText(std::uint32_t code) {
    if (code < 0x80) return QString(QChar(static_cast<char16_t>(code)));
    const char bytes[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return ToQString(std::string_view(bytes, 2));
}

// The code of the character at text[at] and its length in bytes; 0 bytes for one outside the
// ASCII and two-byte ranges.
std::size_t NextCode(std::string_view text, std::size_t at, std::uint32_t& code) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead == 0x80 || lead == 0xFF || at + 1 >= text.size()) return 0;
    const auto trail = static_cast<unsigned char>(text[at + 1]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return 0;
    code = (static_cast<std::uint32_t>(lead) << 8) | trail;
    return 2;
}

}  // namespace

WrappedTextHeight::WrappedTextHeight(const QFont& font, const QPaintDevice* device, int flags)
    : m_font(font), m_device(device), m_flags(flags), m_glyphs(kCodes) {}

int WrappedTextHeight::LaidOutHeight(std::string_view text, int width) const {
    return QFontMetrics(m_font, m_device)
        .boundingRect(QRect(0, 0, width, 1 << 20), m_flags, ToQString(text))
        .height();
}

std::uint8_t WrappedTextHeight::FontsOf(const QString& text) {
    QTextLayout layout(text, m_font, const_cast<QPaintDevice*>(m_device));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(std::numeric_limits<int>::max() / 4);
    layout.endLayout();
    const std::vector<float> metrics = {static_cast<float>(line.ascent()),
                                        static_cast<float>(line.descent()),
                                        static_cast<float>(line.leading())};
    for (std::size_t i = 0; i < m_lineMetrics.size(); ++i)
        if (m_lineMetrics[i] == metrics) return static_cast<std::uint8_t>(i);
    if (m_lineMetrics.size() >= kTooManyMixes) return kTooManyMixes;
    m_lineMetrics.push_back(metrics);
    return static_cast<std::uint8_t>(m_lineMetrics.size() - 1);
}

const WrappedTextHeight::Glyph& WrappedTextHeight::GlyphOf(std::uint32_t code,
                                                           std::string_view bytes) {
    Glyph& glyph = m_glyphs[code];
    if (glyph.known) return glyph;
    glyph.known = true;
    const QString text = ToQString(bytes);
    if (!IsPlain(text)) return glyph;
    const QFontMetricsF metrics(m_font, const_cast<QPaintDevice*>(m_device));
    glyph.advance = static_cast<float>(metrics.horizontalAdvance(text));
    glyph.overhang = static_cast<float>(std::max(0.0, -metrics.rightBearing(text[0])));
    glyph.fonts = FontsOf(text);
    glyph.plain = glyph.fonts < kTooManyMixes;
    glyph.han = IsHan(text[0].unicode());
    glyph.script = static_cast<std::uint8_t>(text[0].script());
    return glyph;
}

bool WrappedTextHeight::PairKerning(std::uint32_t first, std::uint32_t second, float& kerning) {
    const std::uint32_t key = (first << 16) | second;
    auto known = m_kerning.find(key);
    if (known == m_kerning.end()) {
        const QString pair = CodeText(first) + CodeText(second);
        QTextLayout layout(pair, m_font, const_cast<QPaintDevice*>(m_device));
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(std::numeric_limits<int>::max() / 4);
        layout.endLayout();
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes().size();
        const QFontMetricsF metrics(m_font, const_cast<QPaintDevice*>(m_device));
        const float value = glyphs != 2
                                ? std::numeric_limits<float>::quiet_NaN()
                                : static_cast<float>(metrics.horizontalAdvance(pair) -
                                                     metrics.horizontalAdvance(CodeText(first)) -
                                                     metrics.horizontalAdvance(CodeText(second)));
        known = m_kerning.emplace(key, value).first;
    }
    kerning = known->second;
    return !std::isnan(kerning);
}

int WrappedTextHeight::Height(std::string_view text, int width) {
    struct Character {
        std::uint32_t code;
        const Glyph* glyph;
        int item;
    };
    std::array<Character, kMostCharacters> characters;
    std::array<std::uint32_t, kMostCharacters> itemFonts;
    // The characters, and their script runs as the layout splits a text into items: characters of
    // no script of their own (digits, punctuation) go with the run they are in, and a run of them
    // takes the script that follows.
    std::size_t count = 0;
    int items = 0;
    QChar::Script script = QChar::Script_Common;
    for (std::size_t at = 0; at < text.size(); ++count) {
        std::uint32_t code = 0;
        const std::size_t length = NextCode(text, at, code);
        if (length == 0 || count == kMostCharacters) return LaidOutHeight(text, width);
        const Glyph& glyph = GlyphOf(code, text.substr(at, length));
        if (!glyph.plain) return LaidOutHeight(text, width);
        const auto own = static_cast<QChar::Script>(glyph.script);
        if (items == 0) itemFonts[static_cast<std::size_t>(items++)] = 0;
        if (own > QChar::Script_Common && own != script) {
            if (script > QChar::Script_Common) itemFonts[static_cast<std::size_t>(items++)] = 0;
            script = own;
        }
        itemFonts[static_cast<std::size_t>(items - 1)] |= 1u << glyph.fonts;
        characters[count] = {code, &glyph, items - 1};
        at += length;
    }
    if (count == 0) return LaidOutHeight(text, width);

    // The lines, as a text line wraps: it takes characters while they fit, and at least one. A
    // line stands as tall as the fonts of every item it shows a part of, those of the item's
    // other lines included.
    std::vector<std::uint32_t> lines;
    std::uint32_t line = 0;
    double used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Character& c = characters[i];
        // Shaping puts a pair's kerning on the first one's advance, within an item; ideographs
        // have none.
        double advance = c.glyph->advance;
        if (i + 1 < count && characters[i + 1].item == c.item &&
            !(c.glyph->han && characters[i + 1].glyph->han)) {
            float kerning = 0;
            if (!PairKerning(c.code, characters[i + 1].code, kerning))
                return LaidOutHeight(text, width);
            advance += kerning;
        }
        const std::uint32_t fonts = itemFonts[static_cast<std::size_t>(c.item)];
        if (i == 0) {
            used = advance;
            line = fonts;
            continue;
        }
        const bool fits = used + advance <= width;
        // Whether the glyph's overhang counts is the layout's own affair: too close to call.
        if (fits != (used + advance + c.glyph->overhang <= width))
            return LaidOutHeight(text, width);
        if (fits) {
            used += advance;
            line |= fonts;
        } else {
            lines.push_back(line);
            used = advance;
            line = fonts;
        }
    }
    lines.push_back(line);
    // The lines' heights follow from their fonts: the first text of a kind is laid out in full.
    const auto known = m_heights.find(lines);
    if (known != m_heights.end()) return known->second;
    const int height = LaidOutHeight(text, width);
    m_heights.emplace(std::move(lines), height);
    return height;
}
