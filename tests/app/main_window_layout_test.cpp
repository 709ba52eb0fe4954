// The main window's stored layout: every unit by name, kind, parent and stored rectangle.
#include <gtest/gtest.h>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QWidget>

#include <memory>

#include "platform/forms/form_loader.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/report_list_view.h"

namespace {

// Checks that the form loaded as MainWindow matches its stored layout. A table of rows gives each
// unit's object name, Qt class, parent object name, geometry and, for labels, text, and one test
// walks it, looking each unit up by name. The fixture loads a fresh form for every test and owns
// it, so no test sees another's changes. Other tests check the window's own title and rectangle,
// the icon bar's nine items, the ledger list's columns, the hidden entry group and the two
// database units.
struct UnitRow {
    const char* unit;
    const char* kind;    // Qt class
    const char* parent;  // unit name of the parent
    // Expected rectangle in the parent's coordinates, kept exactly as stored: negative values are
    // valid, so a unit may lie partly or wholly outside its parent, as 分组框1 does at x -791.
    QRect place;
    // A non-null caption also demands that the unit be a QLabel, because the check casts it with
    // qobject_cast and asserts that the result is not null.
    const char* caption;  // nullptr: not checked
};

// Each row is looked up by name, so row order only decides which failure is reported first. A unit
// listed under a group must be a direct child of that group, because the parent check reads
// parentWidget().
const UnitRow kMainWindowUnits[] = {
    {"菜单项", "QListWidget", "MainWindow", {0, 0, 1024, 75}, nullptr},
    {"状态条1", "QStatusBar", "MainWindow", {0, 742, 1300, 20}, nullptr},
    {"标签18", "QLabel", "MainWindow", {867, -1, 88, 24}, "上次使用时间："},
    {"标签19", "QLabel", "MainWindow", {836, 17, 240, 24}, ""},
    {"标签17", "QLabel", "MainWindow", {868, 35, 88, 24}, "本次使用时间："},
    {"标签20", "QLabel", "MainWindow", {836, 52, 240, 24}, ""},
    {"分组框2", "QGroupBox", "MainWindow", {-1, 72, 497, 70}, nullptr},
    {"标签13", "QLabel", "分组框2", {7, 16, 56, 20}, "日期查询"},
    {"日期框2", "QDateEdit", "分组框2", {63, 16, 202, 20}, nullptr},
    {"标签14", "QLabel", "分组框2", {269, 16, 16, 20}, "到"},
    {"日期框3", "QDateEdit", "分组框2", {287, 16, 203, 20}, nullptr},
    {"标签8", "QLabel", "分组框2", {8, 40, 56, 20}, "条件查询"},
    {"编辑框7", "QLineEdit", "分组框2", {63, 40, 426, 20}, nullptr},
    {"分组框3", "QGroupBox", "MainWindow", {495, 72, 525, 70}, nullptr},
    {"标签9", "QLabel", "分组框3", {8, 16, 56, 20}, "合计货单"},
    {"标签10", "QLabel", "分组框3", {63, 16, 459, 20}, ""},
    {"标签11", "QLabel", "分组框3", {8, 40, 56, 20}, "合计货款"},
    {"标签12", "QLabel", "分组框3", {63, 40, 459, 20}, ""},
    {"超级列表框1", "ReportListView", "MainWindow", {-2, 140, 1023, 555}, nullptr},
    {"分组框1", "QGroupBox", "MainWindow", {-791, 336, 760, 48}, nullptr},
};

// These six line edits must sit directly inside the hidden group 分组框1. 编辑框7 is not among them,
// because the table above places it in 分组框2.
const char* const kEntryBufferEdits[] = {"编辑框1", "编辑框2", "编辑框3",
                                         "编辑框4", "编辑框5", "编辑框6"};

class MainWindowLayout : public ::testing::Test {
protected:
    // LoadForm hands over a raw pointer that the fixture then owns, so the window is destroyed
    // with the fixture after each test.
    void SetUp() override { m_window.reset(runtime_detail::LoadForm("MainWindow")); }

    // findChild searches recursively, so a unit nested inside a group is found by its name alone.
    // It gives nullptr when no child has that name, which is why the tests assert before using the
    // result.
    QWidget* Find(const char* name) const { return m_window->findChild<QWidget*>(ToQString(name)); }

    std::unique_ptr<QWidget> m_window;
};

TEST_F(MainWindowLayout, WindowTitleAndStoredPlace) {
    EXPECT_EQ(FromQString(m_window->windowTitle()), "Korvel代收货款管理系统1.2");
    EXPECT_EQ(m_window->geometry(), QRect(50, 50, 500, 400));
    // borderStyle is a dynamic property. toInt yields 0 when the property is missing, so a missing
    // property also fails the check.
    EXPECT_EQ(m_window->property("borderStyle").toInt(), 1);
}

TEST_F(MainWindowLayout, EveryUnitAtItsStoredPlace) {
    for (const UnitRow& row : kMainWindowUnits) {
        // Tags each failure with the unit's name so that a failing row can be told apart.
        SCOPED_TRACE(ToQString(row.unit).toStdString());
        QWidget* unit = Find(row.unit);
        ASSERT_NE(unit, nullptr);
        // inherits also accepts subclasses. On failure, the real class name is printed.
        EXPECT_TRUE(unit->inherits(row.kind)) << unit->metaObject()->className();
        // Only the direct parent's name is compared, so a unit placed one level deeper under the
        // named parent fails.
        EXPECT_EQ(FromQString(unit->parentWidget()->objectName()), row.parent);
        EXPECT_EQ(unit->geometry(), row.place);
        if (row.caption) {
            auto* label = qobject_cast<QLabel*>(unit);
            // An ASSERT ends the whole test, so a captioned unit that is not a QLabel stops all
            // later rows from being checked.
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(FromQString(label->text()), row.caption);
        }
    }
}

TEST_F(MainWindowLayout, IconBarHasTheNineCommandsInOrder) {
    auto* bar = qobject_cast<QListWidget*>(Find("菜单项"));
    ASSERT_NE(bar, nullptr);
    const Text expected[] = {"添加",     "批量添加", "修改",    "删除", "打印", "Quellan货款查询",
                             "找货运部", "修改密码", "安全退出"};
    // The count is checked before any item(i) is indexed, so the loop never reads past the end of
    // the list.
    ASSERT_EQ(bar->count(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(FromQString(bar->item(i)->text()), expected[i]);
        EXPECT_FALSE(bar->item(i)->icon().isNull()) << "item " << i << " has no icon";
    }
    EXPECT_EQ(bar->viewMode(), QListView::IconMode);
    EXPECT_EQ(bar->iconSize(), QSize(48, 48));
}

TEST_F(MainWindowLayout, LedgerListHasTheEightFieldColumnsWithCheckBoxes) {
    auto* list = qobject_cast<ReportListView*>(Find("超级列表框1"));
    ASSERT_NE(list, nullptr);
    const Text titles[] = {"客户名称", "客户地址", "客户电话", "货款金额",
                           "物流名称", "物流电话", "货单票号", "日期"};
    const int widths[] = {120, 126, 125, 125, 120, 125, 125, 150};
    // The eight expected widths add up to 120+126+125+125+120+125+125+150 = 1016.
    ASSERT_EQ(list->model().columnCount(), 8);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(list->model().ColumnTitle(c), titles[c]);
        EXPECT_EQ(list->columnWidth(c), widths[c]);
    }
    // The check-box flag is read from a real cell, so one row is appended and flushed before
    // index(0, 0) is built from it.
    list->model().AppendRow();
    list->model().Flush();
    EXPECT_TRUE(list->model().flags(list->model().index(0, 0)) & Qt::ItemIsUserCheckable);
}

TEST_F(MainWindowLayout, EntryBufferIsHiddenAndHoldsOneRecord) {
    QWidget* group = Find("分组框1");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isHidden());
    for (const char* name : kEntryBufferEdits) {
        auto* edit = qobject_cast<QLineEdit*>(Find(name));
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_EQ(edit->parentWidget(), group);
    }
    auto* date = qobject_cast<QDateEdit*>(Find("日期框1"));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->parentWidget(), group);
    // 编辑框8 is checked apart from the others. It must be a hidden line edit, and its right edge
    // must be below 0, so the whole rectangle lies left of its parent's left edge.
    QWidget* waybill = Find("编辑框8");
    ASSERT_NE(qobject_cast<QLineEdit*>(waybill), nullptr);
    EXPECT_TRUE(waybill->isHidden());
    EXPECT_LT(waybill->geometry().right(), 0);
}

TEST_F(MainWindowLayout, DatabaseUnitsAreNotVisible) {
    for (const char* name : {"数据库连接1", "记录集1"}) {
        QWidget* unit = Find(name);
        ASSERT_NE(unit, nullptr) << name;
        // Each unit must exist as a widget, be hidden and carry nonVisual true. toBool is false
        // when the property is missing.
        EXPECT_TRUE(unit->isHidden());
        EXPECT_TRUE(unit->property("nonVisual").toBool());
    }
}

}  // namespace
