// The print window's stored layout: every unit by name, kind and stored rectangle, the grid's
// shape, and the white window.
#include <gtest/gtest.h>
#include <QImage>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "platform/forms/form_loader.h"
#include "platform/forms/grid_view.h"
#include "platform/forms/qt_text.h"

namespace {

// Expected state of one print-window child: the object name it is found by, a Qt class it must
// inherit, its exact geometry in window coordinates, and for buttons the caption.
struct UnitRow {
    const char* unit;
    const char* kind;  // Qt class
    QRect place;
    // When set, the unit must also cast to QPushButton and show exactly this text; nullptr skips
    // the button check.
    const char* caption;  // nullptr: none
};

const UnitRow kPrintWindowUnits[] = {
    {"按钮1", "QPushButton", {199, 0, 100, 32}, "打  印"},
    {"按钮2", "QPushButton", {499, 0, 100, 32}, "打印预览"},
    // Reaches past the window's right edge.
    {"高级表格1", "GridView", {-1, 30, 874, 458}, nullptr},
};

class PrintWindowLayout : public ::testing::Test {
protected:
    // A freshly loaded window for every test, owned by m_window so it is deleted when the test
    // ends.
    void SetUp() override { m_window.reset(runtime_detail::LoadForm("PrintWindow")); }

    // findChild searches all descendants by object name and returns nullptr when nothing matches,
    // which each caller asserts against.
    QWidget* Find(const char* name) const { return m_window->findChild<QWidget*>(ToQString(name)); }

    std::unique_ptr<QWidget> m_window;
};

TEST_F(PrintWindowLayout, WindowTitleStoredPlaceAndWhiteBackground) {
    EXPECT_EQ(FromQString(m_window->windowTitle()), "打印");
    EXPECT_EQ(m_window->geometry(), QRect(50, 50, 806, 523));
    EXPECT_EQ(m_window->property("borderStyle").toInt(), 2);
    // A spot between the buttons, above the grid, as drawn.
    const QImage drawn = m_window->grab().toImage();
    // x = 400 lies between the first button's right edge (199 + 100 = 299) and the second's left
    // edge (499), and y = 10 is above the grid's top at 30.
    EXPECT_EQ(drawn.pixelColor(400, 10), QColor(Qt::white));
}

TEST_F(PrintWindowLayout, EveryUnitAtItsStoredPlace) {
    for (const UnitRow& row : kPrintWindowUnits) {
        SCOPED_TRACE(ToQString(row.unit).toStdString());
        QWidget* unit = Find(row.unit);
        ASSERT_NE(unit, nullptr);
        // inherits also accepts subclasses; on failure the actual class name is printed.
        EXPECT_TRUE(unit->inherits(row.kind)) << unit->metaObject()->className();
        // The unit must be a direct child of the window, not nested in another widget.
        EXPECT_EQ(unit->parentWidget(), m_window.get());
        EXPECT_EQ(unit->geometry(), row.place);
        if (row.caption) {
            auto* button = qobject_cast<QPushButton*>(unit);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(FromQString(button->text()), row.caption);
        }
    }
}

TEST_F(PrintWindowLayout, GridIsEightEmptyColumnsOfOneRow) {
    auto* grid = qobject_cast<GridView*>(Find("高级表格1"));
    ASSERT_NE(grid, nullptr);
    // Asserted rather than expected so the loop below never reads columns or rows that are not
    // there.
    ASSERT_EQ(grid->cells().Columns(), 8);
    ASSERT_EQ(grid->cells().Rows(), 1);
    EXPECT_EQ(grid->rowHeight(0), 22);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(grid->columnWidth(c), 100) << c;
        EXPECT_EQ(grid->cells().Cell(0, c), "") << c;
    }
}

}  // namespace
