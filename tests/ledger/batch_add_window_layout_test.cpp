// The batch-add window's stored layout: the window, and every unit by name, kind, stored
// rectangle and caption.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QWidget>

#include <memory>

#include "ledger/batch_add_window.h"
#include "platform/forms/form_loader.h"
#include "platform/forms/grid_view.h"
#include "platform/forms/qt_text.h"

namespace {

// One expected unit: the object name it is found by, a Qt class it must inherit, its geometry in
// the window's coordinates, and a caption that is checked only when not null.
struct UnitRow {
    const char* unit;
    const char* kind;  // Qt class
    QRect place;
    const char* caption;  // nullptr: none
};

const UnitRow kBatchAddUnits[] = {
    {"按钮1", "QPushButton", {0, 0, 128, 28}, "增加一行"},
    {"按钮2", "QPushButton", {128, 0, 128, 28}, "保存"},
    {"高级表格1", "GridView", {-2, 27, 1034, 621}, nullptr},
};

class BatchAddWindowLayout : public ::testing::Test {
protected:
    // Each test gets a freshly loaded form; the unique_ptr takes it and deletes it when the
    // fixture ends.
    void SetUp() override { m_window.reset(runtime_detail::LoadForm(kBatchAddWindow)); }

    std::unique_ptr<QWidget> m_window;
};

TEST_F(BatchAddWindowLayout, WindowTitleSizeAndBorderStyle) {
    EXPECT_EQ(FromQString(m_window->windowTitle()), "批量添加");
    EXPECT_EQ(m_window->geometry(), QRect(50, 50, 1030, 677));
    EXPECT_EQ(m_window->property("borderStyle").toInt(), 1);
}

TEST_F(BatchAddWindowLayout, EveryUnitAtItsStoredPlace) {
    for (const UnitRow& row : kBatchAddUnits) {
        // Names the unit in every failure reported inside this pass of the loop.
        SCOPED_TRACE(ToQString(row.unit).toStdString());
        auto* unit = m_window->findChild<QWidget*>(ToQString(row.unit));
        // ASSERT ends the whole test here, so rows after a missing unit go unchecked.
        ASSERT_NE(unit, nullptr);
        EXPECT_TRUE(unit->inherits(row.kind)) << unit->metaObject()->className();
        // A direct child of the window, so its geometry is in window coordinates.
        EXPECT_EQ(unit->parentWidget(), m_window.get());
        EXPECT_EQ(unit->geometry(), row.place);
        if (row.caption) {
            // Only buttons carry captions here; a captioned non-button fails this assertion.
            auto* button = qobject_cast<QAbstractButton*>(unit);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(FromQString(button->text()), row.caption);
        }
    }
}

TEST_F(BatchAddWindowLayout, GridIsEightColumnsByTwoRowsAndEmpty) {
    auto* grid = m_window->findChild<GridView*>(ToQString("高级表格1"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->cells().Columns(), 8);
    EXPECT_EQ(grid->cells().Rows(), 2);
    // Eight 128-pixel columns span 1024 pixels.
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(grid->columnWidth(c), 128) << c;
        for (int r = 0; r < 2; ++r) EXPECT_EQ(grid->cells().Cell(r, c), "") << r << "," << c;
    }
    EXPECT_EQ(grid->rowHeight(0), 24);
    EXPECT_EQ(grid->rowHeight(1), 24);
}

}  // namespace
