#pragma once
// How tall a program text stands when wrapped anywhere within a width: the height that
// QFontMetrics::boundingRect gives with Qt::TextWrapAnywhere, found without laying the text out
// when it is made of plain characters: ideographs and printable ASCII other than the blank.
// Its lines then follow from each character's advance and each pair's kerning, and a line's height
// from the fonts of the script runs it shows; both are learnt from Qt once per character, pair and
// mix of fonts. Anything else, or a line end too close to call, is laid out as Qt lays it out.
// For platform sources only; window thread only.

#include <QFont>

#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

class QPaintDevice;

class WrappedTextHeight {
public:
    // The font as it is on device; flags as given to boundingRect, with Qt::TextWrapAnywhere.
    WrappedTextHeight(const QFont& font, const QPaintDevice* device, int flags);

    int Height(std::string_view text, int width);
    // What boundingRect says, laid out in full.
    int LaidOutHeight(std::string_view text, int width) const;

private:
    struct Glyph {
        float advance = 0;
        float overhang = 0;      // how far the glyph reaches past its advance
        std::uint8_t fonts = 0;  // which mix of fonts a line of this character alone uses
        bool plain = false;
        std::uint8_t script = 0;  // QChar::Script
        bool han = false;         // an ideograph, which has no kerning with another
        bool known = false;
    };
    const Glyph& GlyphOf(std::uint32_t code, std::string_view bytes);
    // The kerning of the pair, and false where shaping joins it into one glyph.
    bool PairKerning(std::uint32_t first, std::uint32_t second, float& kerning);
    std::uint8_t FontsOf(const QString& text);

    QFont m_font;
    const QPaintDevice* m_device;
    int m_flags;
    // By the character's code: an ASCII byte, or the two bytes of a GB18030 character.
    std::vector<Glyph> m_glyphs;
    std::unordered_map<std::uint32_t, float> m_kerning;   // pairs; NaN for a joined pair
    std::vector<std::vector<float>> m_lineMetrics;        // ascent, descent, leading of each mix
    std::map<std::vector<std::uint32_t>, int> m_heights;  // by the font mix of each line
};
