// The add and modify windows' stored layouts: the same panel of eight fields and one button.
#include <gtest/gtest.h>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "platform/forms/form_loader.h"
#include "platform/forms/qt_text.h"

namespace {

// One expected child of the group box: its object name, a Qt class name it must inherit, its
// geometry relative to 分组框1, and the label text to compare, or nullptr where no text is checked.
struct UnitRow {
    const char* unit;
    const char* kind;     // Qt class
    QRect place;          // within 分组框1
    const char* caption;  // nullptr: none
};

// Sixteen units in label and field pairs, two pairs to a row at y 16, 40, 64 and 88. Labels sit at
// x 8 and 336 and their fields at x 64 and 392. 编辑框1 is 24 high and every other unit 20.
const UnitRow kPanelUnits[] = {
    {"标签2", "QLabel", {8, 16, 56, 20}, "客户名称"},
    {"编辑框1", "QLineEdit", {64, 16, 264, 24}, nullptr},
    {"标签3", "QLabel", {336, 16, 56, 20}, "客户地址"},
    {"编辑框2", "QLineEdit", {392, 16, 264, 20}, nullptr},
    {"标签4", "QLabel", {8, 40, 56, 20}, "客户电话"},
    {"编辑框3", "QLineEdit", {64, 40, 264, 20}, nullptr},
    {"标签5", "QLabel", {336, 40, 56, 20}, "货款金额"},
    {"编辑框4", "QLineEdit", {392, 40, 264, 20}, nullptr},
    {"标签6", "QLabel", {8, 64, 56, 20}, "物流名称"},
    {"编辑框5", "QLineEdit", {64, 64, 264, 20}, nullptr},
    {"标签15", "QLabel", {336, 64, 56, 20}, "物流电话"},
    {"编辑框6", "QLineEdit", {392, 64, 264, 20}, nullptr},
    {"标签1", "QLabel", {8, 88, 56, 20}, "货单票号"},
    {"编辑框8", "QLineEdit", {64, 88, 264, 20}, nullptr},
    {"标签7", "QLabel", {336, 88, 56, 20}, "日  期"},
    {"日期框1", "QDateEdit", {392, 88, 264, 20}, nullptr},
};

// The eight fields in the table's row order, then the button; 编辑框8 follows 编辑框6 directly.
const char* const kTabOrder[] = {"编辑框1", "编辑框2", "编辑框3", "编辑框4", "编辑框5",
                                 "编辑框6", "编辑框8", "日期框1", "按钮1"};

// One parameter per window: the form name handed to the loader, plus the title and button text
// that differ between the two windows.
struct EditWindow {
    const char* window;
    const char* title;
    const char* button;
};

class EditWindowLayout : public ::testing::TestWithParam<EditWindow> {
protected:
    // Each test loads a fresh window, and the unique_ptr deletes it after the test, so no test
    // sees another's changes.
    void SetUp() override { m_window.reset(runtime_detail::LoadForm(GetParam().window)); }

    // findChild searches every descendant by object name, not only direct children, and returns
    // nullptr when none matches, which the tests check before use.
    QWidget* Find(const char* name) const { return m_window->findChild<QWidget*>(ToQString(name)); }

    std::unique_ptr<QWidget> m_window;
};

TEST_P(EditWindowLayout, WindowTitleSizeAndBorder) {
    EXPECT_EQ(FromQString(m_window->windowTitle()), GetParam().title);
    EXPECT_EQ(m_window->geometry(), QRect(50, 50, 670, 175));
    EXPECT_EQ(m_window->property("borderStyle").toInt(), 2);
    auto* group = qobject_cast<QGroupBox*>(Find("分组框1"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->parentWidget(), m_window.get());
    EXPECT_EQ(group->geometry(), QRect(0, -6, 680, 152));
    EXPECT_TRUE(group->title().isEmpty());
}

TEST_P(EditWindowLayout, EveryUnitAtItsStoredPlaceInTheGroup) {
    QWidget* group = Find("分组框1");
    ASSERT_NE(group, nullptr);
    for (const UnitRow& row : kPanelUnits) {
        SCOPED_TRACE(row.unit);
        QWidget* unit = Find(row.unit);
        ASSERT_NE(unit, nullptr);
        // inherits also accepts subclasses of the stored class; on failure the actual class name
        // is printed.
        EXPECT_TRUE(unit->inherits(row.kind)) << unit->metaObject()->className();
        EXPECT_EQ(unit->parentWidget(), group);
        EXPECT_EQ(unit->geometry(), row.place);
        if (row.caption) {
            auto* label = qobject_cast<QLabel*>(unit);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(FromQString(label->text()), row.caption);
        }
        // Applies to every QLineEdit row. An unset dynamic property reads as an invalid QVariant,
        // so this requires that maxBytes was never set at all, not merely that it is zero.
        if (auto* edit = qobject_cast<QLineEdit*>(unit)) {
            EXPECT_TRUE(edit->inputMask().isEmpty());
            EXPECT_FALSE(edit->property("maxBytes").isValid());
        }
    }
    // Checked apart from the table because its text depends on the window parameter.
    auto* button = qobject_cast<QPushButton*>(Find("按钮1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), group);
    EXPECT_EQ(button->geometry(), QRect(232, 113, 200, 32));
    EXPECT_EQ(FromQString(button->text()), GetParam().button);
}

TEST_P(EditWindowLayout, TabRunsThroughTheFieldsInRecordOrderThenTheButton) {
    Texts order;
    QWidget* first = Find(kTabOrder[0]);
    ASSERT_NE(first, nullptr);
    QWidget* widget = first;
    // Follows nextInFocusChain round the loop until it returns to the first field. Only named
    // widgets that take tab focus themselves are kept, so proxied or unnamed widgets add nothing
    // to the compared order.
    do {
        const Text name = FromQString(widget->objectName());
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->focusProxy() == nullptr &&
            !name.empty())
            order.push_back(name);
        widget = widget->nextInFocusChain();
    } while (widget != first);
    EXPECT_EQ(order, Texts(std::begin(kTabOrder), std::end(kTabOrder)));
}

// The generator makes each window's form name the test suffix, e.g.
// Windows/EditWindowLayout.WindowTitleSizeAndBorder/AddWindow.
INSTANTIATE_TEST_SUITE_P(Windows, EditWindowLayout,
                         ::testing::Values(EditWindow{"AddWindow", "添加", "保  存"},
                                           EditWindow{"ModifyWindow", "修改", "修  改"}),
                         [](const auto& info) { return std::string(info.param.window); });

}  // namespace
