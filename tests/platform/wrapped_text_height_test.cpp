// A wrapped text's height found from its characters must equal what Qt's own layout gives, or
// printed pages would break elsewhere than they always have: texts that stress where lines break
// (kerning, ligatures, fallback fonts, a glyph wider than its column, blanks and controls), and
// many random mixes of them, at widths from one pixel to many lines' worth.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QPrinter>

#include <random>
#include <utility>
#include <vector>

#include "platform/forms/qt_text.h"
#include "platform/forms/wrapped_text_height.h"

namespace {

constexpr int kFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;
constexpr int kWidths[] = {1, 5, 12, 31, 94, 500};

class WrappedTextHeightTest : public ::testing::Test {
protected:
    WrappedTextHeightTest() : m_heights(Font(), &m_printer, kFlags) {}

    static QFont Font() {
        QFont font = QApplication::font();
        font.setPixelSize(12);
        return font;
    }
    int Expected(const Text& text, int width) const {
        return QFontMetrics(Font(), &m_printer)
            .boundingRect(QRect(0, 0, width, 1 << 20), kFlags, ToQString(text))
            .height();
    }

    QPrinter m_printer{QPrinter::HighResolution};
    WrappedTextHeight m_heights;
};

TEST_F(WrappedTextHeightTest, EqualsTheLaidOutHeight) {
    const struct {
        const char* name;
        Text text;
    } cases[] = {
        {"an address", "广东省深圳市南山区科技园南路123号华润大厦"},
        {"kerned Latin", "AVAVAVTo.Ty,WAVEYA"},
        {"ligatures", "officeaffluentfiddle"},
        {"digits", "13800138000QL000012345"},
        {"full-width punctuation", "（北京）“海淀”，中关村。"},
        {"Greek and Cyrillic", "αβγΩЖшщ"},
        {"box drawing and symbols", "─│┌┐①※"},
        {"kana and bopomofo", "ぁアㄅ"},
        {"mixed scripts", "Quellan物流QL0001号"},
        {"blanks", "张 三  "},
        {"a tab and a line feed", "a\tb\nc"},
        {"a character beyond two bytes", "𠀀号"},
        {"a stray lead byte", "\x81"},
        {"one character", "中"},
    };
    for (const auto& c : cases) {
        for (const int width : kWidths) {
            // Twice: the second time from what the first one learnt.
            EXPECT_EQ(m_heights.Height(c.text, width), Expected(c.text, width))
                << c.name << ", width " << width;
            EXPECT_EQ(m_heights.Height(c.text, width), Expected(c.text, width))
                << c.name << ", width " << width << ", again";
        }
    }
}

TEST_F(WrappedTextHeightTest, EqualsTheLaidOutHeightForRandomMixes) {
    // Characters that are measured from what is learnt of them, and some that are not, among them.
    const std::vector<Text> measured = {"A", "V", "T", "o", "f", "i",  "l",  "W",  "y",  ".", ",",
                                        "-", "(", "#", "1", "7", "中", "国", "号", "市", "区"};
    std::vector<Text> mixed = measured;
    for (const char* other : {"，", "。", "（", "Ω", "ぁ", "“", "—", "％", "Ａ", "é", " "})
        mixed.push_back(other);
    std::mt19937 random(3);
    int mismatches = 0;
    for (const std::vector<Text>* pool : {&measured, &std::as_const(mixed)}) {
        for (int n = 0; n < 3000; ++n) {
            Text text;
            for (int k = 1 + static_cast<int>(random() % 30); k > 0; --k)
                text += (*pool)[random() % pool->size()];
            for (const int width : kWidths) {
                if (m_heights.Height(text, width) != Expected(text, width) && ++mismatches <= 10)
                    ADD_FAILURE() << TextToUtf8Bytes(text) << ", width " << width;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
