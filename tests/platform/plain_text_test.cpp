// Program data, file contents and page texts show exactly as they are: a text that looks like
// markup is never rendered, and a link in it never opens anything.
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

#include "platform/forms/application.h"
#include "platform/forms/unit_handles.h"
#include "support/runtime_fixture.h"

using namespace runtime_testing;

namespace {

struct MarkupCase {
    const char* name;
    Text text;
};

// Every case holds something a rich-text rendering would change: tags dropped, "&amp;" turned into
// "&", or <br> turned into a line break. So a shown text equal to the input proves it was
// displayed as plain text.
const MarkupCase kMarkup[] = {
    {"bold tags stay", "删除<b>王</b>成功"},
    {"a middle in angle brackets stays", "A<B>C"},
    {"an entity is not decoded", "&amp;"},
    {"a link is not a link", "<a href=\"x\">点这里</a>"},
    {"a line break tag is no break", "第一行<br>第二行"},
};

// Makes gtest print the case name in failure messages, instead of the raw bytes of the struct.
void PrintTo(const MarkupCase& c, std::ostream* out) { *out << c.name; }

// What the user reads: the text itself, or what a rich-text rendering of it leaves.
QString Shown(const QString& text, Qt::TextFormat format) {
    // Plain text, or AutoText that Qt::mightBeRichText does not flag, is returned unchanged.
    // Anything else is rendered through a QTextDocument and its plain text is taken, so "&amp;"
    // rendered as rich text comes back as "&".
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument page;
    page.setHtml(text);
    return page.toPlainText();
}

// Returns the first visible top-level QMessageBox, or null when none is showing.
QMessageBox* ShownMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    return nullptr;
}

// Returns the first widget whose objectName equals the unit name. The qobject_cast gives null when
// that widget is not a W.
template <typename W>
W* UnitWidget(const Text& unit) {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == ToQString(unit)) return qobject_cast<W*>(widget);
    return nullptr;
}

class PlainTexts : public RuntimeTest, public ::testing::WithParamInterface<MarkupCase> {};

TEST_P(PlainTexts, AMessageBoxShowsItsTextAsItIs) {
    const Text& text = GetParam().text;
    AnswerNextMessageBox([&] {
        QMessageBox* box = ShownMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // The box's texts are shown by its labels.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            // Labels with no text are skipped, so only labels that carry text are compared with
            // the input.
            if (label->text().isEmpty()) continue;
            EXPECT_EQ(Shown(label->text(), label->textFormat()), ToQString(text));
        }
    });
    // The title is markup too, so the box receives markup in both its text and its title.
    RunProgramInRuntime([&] { ShowMessageBox(text, kWarningMessage, "<b>标题</b>"); });
    // MessageBoxes records the text each call passed in, which must equal the input byte for byte.
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].text, text);
}

TEST_P(PlainTexts, ALabelShowsItsCaptionAsItIs) {
    const Text& text = GetParam().text;
    RunProgramInRuntime([&] {
        LoadWindow("TestWindow");
        const Unit label("TestWindow", "标签1");
        label.SetCaption(text);
        EXPECT_EQ(label.Caption(), text);
        const auto* widget = UnitWidget<QLabel>("标签1");
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(Shown(widget->text(), widget->textFormat()), ToQString(text));
        UnloadWindow("TestWindow");
    });
}

TEST_P(PlainTexts, ACellToolTipShowsTheCellAsItIs) {
    const Text& text = GetParam().text;
    RunProgramInRuntime([&] {
        LoadWindow("TestWindow");
        const ListView list("TestWindow", "超级列表框1");
        list.SetCellText(list.InsertItem(), 0, text);
        QApplication::processEvents();  // the view learns of new rows a moment later
        auto* view = UnitWidget<QAbstractItemView>("超级列表框1");
        ASSERT_NE(view, nullptr);
        // The tool tip is read from the model's ToolTipRole at row 0, column 0, the cell just set.
        const QString tip = view->model()->index(0, 0).data(Qt::ToolTipRole).toString();
        // A tool tip takes rich text when it looks like it.
        EXPECT_EQ(Shown(tip, Qt::AutoText), ToQString(text));
        UnloadWindow("TestWindow");

        LoadWindow("TestGrid");
        Grid("TestGrid", "高级表格1").SetCell(1, 1, text);
        auto* grid = UnitWidget<QAbstractItemView>("高级表格1");
        ASSERT_NE(grid, nullptr);
        // The grid cell set at (1, 1) is read back from model index (1, 1).
        EXPECT_EQ(Shown(grid->model()->index(1, 1).data(Qt::ToolTipRole).toString(), Qt::AutoText),
                  ToQString(text));
        UnloadWindow("TestGrid");
    });
}

// Every character that is not alphanumeric becomes '_', so "bold tags stay" is named
// "bold_tags_stay", a name gtest accepts.
INSTANTIATE_TEST_SUITE_P(Markup, PlainTexts, ::testing::ValuesIn(kMarkup), [](const auto& info) {
    std::string name;
    // The cast to unsigned char keeps std::isalnum defined for bytes above 127, such as those of
    // non-ASCII text.
    for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

}  // namespace
