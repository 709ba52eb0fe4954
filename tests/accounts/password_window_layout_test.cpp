// The password window's stored layout: every unit by name, kind, parent and stored rectangle;
// captions, type, masked boxes and the tab order.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <memory>

#include "platform/forms/byte_limit.h"
#include "platform/forms/form_loader.h"
#include "platform/forms/qt_text.h"
#include "support/stored_layout.h"

namespace {

// Checks the password window as loaded from its stored form, without running the program. The
// table below gives each unit's name, class, parent and rectangle. The captions and their type,
// the masking and byte limit of the three boxes, and the tab order are checked as well. SetUp
// loads a fresh window for each test into a unique_ptr, which deletes it and its child units after
// the test.
const StoredUnit kPasswordWindowUnits[] = {
    {"分组框1", "QGroupBox", "PasswordWindow", {12, 8, 352, 128}},
    {"图片框1", "QLabel", "分组框1", {8, 19, 24, 24}},
    {"图片框2", "QLabel", "分组框1", {8, 50, 32, 24}},
    {"图片框3", "QLabel", "分组框1", {8, 85, 24, 32}},
    {"标签1", "QLabel", "分组框1", {38, 15, 64, 24}},
    {"旧密码", "QLineEdit", "分组框1", {113, 15, 216, 24}},
    {"标签2", "QLabel", "分组框1", {38, 47, 64, 24}},
    {"新密码", "QLineEdit", "分组框1", {113, 53, 216, 24}},
    {"标签3", "QLabel", "分组框1", {38, 86, 64, 24}},
    {"核对", "QLineEdit", "分组框1", {113, 87, 216, 24}},
    {"确定", "QPushButton", "PasswordWindow", {44, 152, 96, 26}},
    {"取消", "QPushButton", "PasswordWindow", {220, 152, 96, 26}},
};

// Every unit that shows text, with its stored caption.
const struct {
    const char* unit;
    const char* caption;
} kCaptions[] = {
    {"标签1", "旧 密 码"}, {"标签2", "新 密 码"}, {"标签3", "核    对"}, {"旧密码", ""},
    {"新密码", ""},        {"核对", ""},          {"确定", "确  定"},    {"取消", "取  消"},
};

const char* const kPasswordBoxes[] = {"旧密码", "新密码", "核对"};

// Any other kind of unit yields "?", so a unit of the wrong class fails the caption comparison
// instead of passing silently.
Text CaptionOf(const QWidget* unit) {
    if (const auto* label = qobject_cast<const QLabel*>(unit)) return FromQString(label->text());
    if (const auto* edit = qobject_cast<const QLineEdit*>(unit)) return FromQString(edit->text());
    if (const auto* button = qobject_cast<const QPushButton*>(unit))
        return FromQString(button->text());
    return "?";
}

class PasswordWindowLayout : public ::testing::Test {
protected:
    void SetUp() override { m_window.reset(runtime_detail::LoadForm("PasswordWindow")); }

    QWidget* Find(const char* name) const { return m_window->findChild<QWidget*>(ToQString(name)); }

    std::unique_ptr<QWidget> m_window;
};

TEST_F(PasswordWindowLayout, WindowTitleAndStoredPlace) {
    EXPECT_EQ(FromQString(m_window->windowTitle()), "修改密码");
    EXPECT_EQ(m_window->geometry(), QRect(50, 50, 381, 227));
    EXPECT_EQ(m_window->property("borderStyle").toInt(), 2);
}

TEST_F(PasswordWindowLayout, EveryUnitAtItsStoredPlace) {
    ExpectStoredUnits(*m_window, kPasswordWindowUnits);
}

TEST_F(PasswordWindowLayout, CaptionsInTheProgramsSixteenPixelType) {
    for (const auto& row : kCaptions) {
        SCOPED_TRACE(ToQString(row.unit).toStdString());
        const QWidget* unit = Find(row.unit);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(CaptionOf(unit), row.caption);
        EXPECT_EQ(FromQString(unit->font().family()), "宋体");
        // Twelve points is sixteen pixels at 96 dots per inch, the size the test name refers to.
        EXPECT_EQ(unit->font().pointSize(), 12);
    }
}

TEST_F(PasswordWindowLayout, ThePasswordBoxesAreMaskedAndTakeTenBytes) {
    for (const char* name : kPasswordBoxes) {
        auto* box = qobject_cast<QLineEdit*>(Find(name));
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->echoMode(), QLineEdit::Password) << name;
        // styleHint returns the mask character as an int, which is compared with '*'.
        EXPECT_EQ(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box), '*')
            << name;
        EXPECT_EQ(EditByteLimit(box), 10) << name;
    }
}

TEST_F(PasswordWindowLayout, TabGoesThroughTheBoxesThenTheButtons) {
    const char* const order[] = {"旧密码", "新密码", "核对", "确定", "取消", "旧密码"};
    QWidget* unit = Find(order[0]);
    // Walks the focus chain, skipping units that take no focus such as labels and the group box.
    // The last entry repeats the first, so the chain must close back on 旧密码 after 取消.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        unit = unit->nextInFocusChain();
        while (unit->focusPolicy() == Qt::NoFocus) unit = unit->nextInFocusChain();
        EXPECT_EQ(FromQString(unit->objectName()), order[i]) << "after " << order[i - 1];
    }
}

}  // namespace
