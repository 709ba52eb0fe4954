// The tracking window's stored layout, its small handlers, and where the keyboard is after a query.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include <memory>

#include "app/globals.h"
#include "lookups/tracking_window.h"
#include "lookups/waybill_query.h"
#include "platform/forms/form_loader.h"
#include "platform/forms/report_list_view.h"
#include "platform/forms/unit_handles.h"
#include "platform/net/curl_handles.h"
#include "support/http_server.h"
#include "support/runtime_fixture.h"

using namespace runtime_testing;

namespace {

// One expected unit: its name, a Qt class it must inherit, its parent's object name, and its
// rectangle within that parent.
struct UnitRow {
    const char* unit;
    const char* kind;
    const char* parent;
    QRect place;
};

// Parents named 选择夹1页N are the tab control's pages. Some rectangles start at negative coordinates,
// so they reach past their parent's left or top edge.
const UnitRow kUnits[] = {
    {"超文本浏览框1", "QTextBrowser", "TrackingWindow", {-8, -2, 693, 48}},
    {"图片框1", "QLabel", "TrackingWindow", {0, 46, 112, 40}},
    {"分组框1", "QGroupBox", "TrackingWindow", {113, 40, 543, 48}},
    {"标签1", "QLabel", "分组框1", {8, 18, 48, 20}},
    {"编辑框1", "QLineEdit", "分组框1", {64, 18, 176, 20}},
    {"组合框1", "QComboBox", "分组框1", {248, 18, 100, 20}},
    {"按钮1", "QPushButton", "分组框1", {360, 16, 72, 24}},
    {"按钮2", "QPushButton", "分组框1", {456, 16, 72, 24}},
    {"选择夹1", "QTabWidget", "TrackingWindow", {0, 88, 656, 324}},
    {"超级列表框2", "ReportListView", "选择夹1页1", {-1, 8, 656, 74}},
    {"列表框2", "QListWidget", "选择夹1页1", {-2, 88, 656, 228}},
    {"超级列表框1", "ReportListView", "选择夹1页2", {0, 8, 656, 308}},
    {"超级列表框3", "ReportListView", "选择夹1页3", {0, 8, 656, 308}},
    {"列表框1", "QListWidget", "TrackingWindow", {-2, 413, 656, 72}},
};

class TrackingLayout : public ::testing::Test {
protected:
    // The fixture owns the loaded form; no runtime or handlers are bound to it.
    void SetUp() override { m_window.reset(runtime_detail::LoadForm(kTrackingWindow)); }
    template <typename W = QWidget>
    W* Find(const char* name) const {
        // Returns null when no child has that name or when the child named is not a W.
        return m_window->findChild<W*>(ToQString(name));
    }
    std::unique_ptr<QWidget> m_window;
};

TEST_F(TrackingLayout, EveryUnitAtItsStoredPlace) {
    EXPECT_EQ(FromQString(m_window->windowTitle()), "Quellan物流货款查询");
    EXPECT_EQ(m_window->geometry(), QRect(50, 50, 658, 517));
    EXPECT_EQ(m_window->property("borderStyle").toInt(), 2);
    for (const UnitRow& row : kUnits) {
        // Converted through QString so that the trace prints the unit's name as UTF-8.
        SCOPED_TRACE(ToQString(row.unit).toStdString());
        QWidget* unit = Find(row.unit);
        ASSERT_NE(unit, nullptr);
        // inherits() walks the class chain, so a subclass of the expected kind passes; on failure
        // the actual class name is printed.
        EXPECT_TRUE(unit->inherits(row.kind)) << unit->metaObject()->className();
        EXPECT_EQ(FromQString(unit->parentWidget()->objectName()), row.parent);
        EXPECT_EQ(unit->geometry(), row.place);
    }
}

TEST_F(TrackingLayout, CaptionsComboTabsAndPicture) {
    EXPECT_EQ(FromQString(Find<QLabel>("标签1")->text()), "运单编号：");
    auto* combo = Find<QComboBox>("组合框1");
    // No item is chosen at first, so the placeholder text shows in its place.
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(FromQString(combo->placeholderText()), "选择查询方式");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(FromQString(combo->itemText(0)), "单票查询");
    EXPECT_EQ(FromQString(combo->itemText(2)), "模糊查询");
    auto* tabs = Find<QTabWidget>("选择夹1");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(FromQString(tabs->tabText(1)), "2");
    const QPixmap banner = Find<QLabel>("图片框1")->pixmap();
    EXPECT_EQ(banner.size(), QSize(320, 80));
    EXPECT_FALSE(Find<QTextBrowser>("超文本浏览框1")->toPlainText().isEmpty());
}

TEST_F(TrackingLayout, ResultListsTagsAndColumns) {
    struct ListRow {
        const char* unit;
        const char* tag;
        std::vector<Text> titles;
        std::vector<int> widths;
    };
    // The columns shared by 超级列表框1 and 超级列表框3; 超级列表框2 has one more, 是否结算, before 提货日期.
    const std::vector<Text> six = {"运单编号", "起运城市",          "到达城市",
                                   "托运日期", "到货日期 - 到达地", "提货日期"};
    const ListRow lists[] = {
        {"超级列表框2",
         "2",
         {"运单编号", "起运城市", "到达城市", "托运日期", "到货日期 - 到达地", "是否结算",
          "提货日期"},
         {80, 80, 80, 100, 130, 60, 122}},
        {"超级列表框1", "1", six, {80, 80, 80, 120, 150, 120}},
        {"超级列表框3", "3", six, {80, 80, 80, 120, 150, 120}},
    };
    for (const ListRow& row : lists) {
        auto* view = Find<ReportListView>(row.unit);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(FromQString(view->property("tag").toString()), row.tag);
        ASSERT_EQ(view->model().columnCount(), static_cast<int>(row.titles.size()));
        for (int c = 0; c < view->model().columnCount(); ++c) {
            EXPECT_EQ(view->model().ColumnTitle(c), row.titles[c]);
            EXPECT_EQ(view->columnWidth(c), row.widths[c]);
            const auto align = view->model()
                                   .headerData(c, Qt::Horizontal, Qt::TextAlignmentRole)
                                   .value<Qt::Alignment>();
            // Only the first column's title is aligned left.
            EXPECT_EQ(bool(align & Qt::AlignLeft), c == 0);
        }
    }
}

// Where a part of a unit stands within the page that holds the unit.
QRect OnPage(const QWidget* part, const QWidget* page) {
    // Maps the part's top-left corner into the page and keeps the part's size, so the result can
    // be compared with the page's own rectangle.
    return QRect(part->mapTo(page, QPoint(0, 0)), part->size());
}

// The tab control draws its pages smaller than the layout placed their lists for: shown, every
// list still shows its scroll bar whole and its last line once scrolled to the bottom.
TEST_F(TrackingLayout, EveryListOnATabPageScrollsToItsLastLine) {
    const struct {
        const char* unit;
        int page;
    } lists[] = {
        {"超级列表框2", 0},
        {"列表框2", 0},  // the detail list, whose last line is the remark
        {"超级列表框1", 1},
        {"超级列表框3", 2},
    };
    // Shown, so that the tab control lays out its pages before anything is measured.
    m_window->show();
    auto* tabs = Find<QTabWidget>("选择夹1");
    for (const auto& row : lists) {
        SCOPED_TRACE(ToQString(row.unit).toStdString());
        tabs->setCurrentIndex(row.page);
        auto* view = Find<QAbstractItemView>(row.unit);
        ASSERT_NE(view, nullptr);
        const QWidget* page = view->parentWidget();
        ASSERT_EQ(page, tabs->widget(row.page));
        // A page never shown keeps its unset size; matching page 0 shows it has been laid out.
        ASSERT_EQ(page->size(), tabs->widget(0)->size()) << "the page is not laid out";
        if (auto* list = qobject_cast<QListWidget*>(view)) {
            // Sixteen lines for a plain list, or forty rows for a report list, are enough to need
            // a vertical scroll bar, which the check below asserts.
            for (int i = 1; i <= 16; ++i) list->addItem(QStringLiteral("line %1").arg(i));
        } else {
            ReportListModel& rows = static_cast<ReportListView*>(view)->model();
            for (int i = 1; i <= 40; ++i) rows.SetCell(rows.AppendRow(), 0, "QL240301002");
            rows.Flush();
        }
        view->scrollToBottom();
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
        // Once scrolled to the bottom, the last row must lie wholly inside the viewport.
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(last)))
            << "the last line is out of its list's view";
        EXPECT_LE(OnPage(view->viewport(), page).bottom(), page->rect().bottom())
            << "the list's view reaches below the page";
        ASSERT_TRUE(view->verticalScrollBar()->isVisible());
        EXPECT_TRUE(page->rect().contains(OnPage(view->verticalScrollBar(), page)))
            << "the scroll bar reaches past the page";
    }
}

// A fitted unit keeps the rectangle it was given: a page that grows gives it back, and one the
// program sets since is the one fitted.
TEST_F(TrackingLayout, AListFittedToItsPageKeepsTheRectangleItWasGiven) {
    m_window->show();
    auto* tabs = Find<QTabWidget>("选择夹1");
    auto* detail = Find("列表框2");
    const QWidget* page = detail->parentWidget();
    // On showing, the detail list has been cut down so that its bottom meets the page's bottom.
    ASSERT_EQ(detail->geometry().bottom(), page->rect().bottom());

    // A rectangle that fits inside the page is kept exactly.
    detail->setGeometry(-2, 88, 600, 100);
    EXPECT_EQ(detail->geometry(), QRect(-2, 88, 600, 100)) << "a rectangle within the page";
    // One taller than the page is fitted, with its bottom brought back to the page's bottom.
    detail->setGeometry(-2, 88, 600, 400);
    EXPECT_EQ(detail->geometry().bottom(), page->rect().bottom());
    detail->setGeometry(-2, 88, 656, 228);

    // Growing the page gives back the stored rectangle whole, rather than stretching the list with
    // it.
    tabs->resize(tabs->width() + 20, tabs->height() + 60);
    EXPECT_EQ(detail->geometry(), QRect(-2, 88, 656, 228));
    EXPECT_EQ(Find("超级列表框2")->geometry(), QRect(-1, 8, 656, 74));
}

// Only a window that draws a default button gives Return to a button.
TEST_F(TrackingLayout, ReturnPressesNoButtonOfAWindowWithoutADefault) {
    m_window->show();
    int clicks = 0;
    // Counts a click on any of the window's push buttons.
    for (QPushButton* button : m_window->findChildren<QPushButton*>())
        QObject::connect(button, &QPushButton::clicked, button, [&clicks] { ++clicks; });
    for (const char* unit : {"编辑框1", "组合框1", "按钮1"}) {
        QWidget* widget = Find(unit);
        widget->setFocus();
        // Return is pressed in a line edit, a combo box, and on a button that has the focus
        // itself; none of these counts a click.
        QTest::keyClick(widget, Qt::Key_Return);
    }
    EXPECT_EQ(clicks, 0);
}

class TrackingWindowHandlers : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // A fixed clock makes the startup log line read 07:05:09.
        SetClockForTests([] { return DateTime{2024, 5, 6, 7, 5, 9}; });
        TrackingRegex = std::make_unique<RegexMatcher>();
        BindTrackingWindowHandlers();
    }
    void TearDown() override {
        TrackingRegex.reset();
        SetClockForTests({});
        RuntimeTest::TearDown();
    }
};

TEST(FormatTimeHms, TwoDigitsEach) {
    // Each field is padded to two digits, so seven hours, five minutes and nine seconds become
    // "07:05:09".
    EXPECT_EQ(FormatTimeHms({2024, 1, 1, 7, 5, 9}), "07:05:09");
    EXPECT_EQ(FormatTimeHms({2024, 1, 1, 0, 0, 0}), "00:00:00");
    EXPECT_EQ(FormatTimeHms({2024, 1, 1, 23, 59, 59}), "23:59:59");
}

TEST_F(TrackingWindowHandlers, OpensWithOneSelectedLineAndModesSwitchPages) {
    AnswerWindow(kTrackingWindow, [] {
        const ListBox log(kTrackingWindow, "列表框1");
        ASSERT_EQ(log.ItemCount(), 1);
        // The startup line carries the fixed clock's time and is the selected item.
        EXPECT_EQ(log.ItemText(0), "07:05:09 [Korvel提示：Quellan物流货款查询] 启动成功。");
        EXPECT_EQ(log.CurrentItem(), 0);
        // An empty text adds no log line.
        AppendQueryLog("");
        EXPECT_EQ(log.ItemCount(), 1);
        const TabControl tabs(kTrackingWindow, "选择夹1");
        // Mode n shows page n; ending on mode 0 checks the switch back as well.
        for (int mode : {1, 2, 0}) {
            SelectItem(kTrackingWindow, "组合框1", mode);
            EXPECT_EQ(tabs.CurrentPage(), mode);
        }
        // A disabled query button stands for a query that is running, during which
        // CloseTrackingWindow leaves the window open.
        Unit(kTrackingWindow, "按钮1").SetDisabled(true);
        CloseTrackingWindow();
        EXPECT_TRUE(IsWindowLoaded(kTrackingWindow)) << "closed under a running query";
        Unit(kTrackingWindow, "按钮1").SetDisabled(false);
        // With the button enabled again, 按钮2 closes the window, so the modal LoadWindow returns
        // and the window is unloaded.
        Click(kTrackingWindow, "按钮2");
    });
    LoadWindow(kTrackingWindow, {}, true);
    EXPECT_FALSE(IsWindowLoaded(kTrackingWindow));
}

// A query disables its two buttons for its length, and Qt passes the focus of a disabled unit on
// (from 查  询 past 退出 to the tab bar). When the query ends the focus is back where it was,
// unless the user put it elsewhere during the query.
class TrackingQueryFocus : public TrackingWindowHandlers {
protected:
    void SetUp() override {
        TrackingWindowHandlers::SetUp();
        ASSERT_TRUE(m_server.Start());
        // The carrier's host goes to the loopback server, so the query's request reaches this
        // test.
        SetTestHostMap({{kCarrierHost, m_server.Port()}});
    }
    void TearDown() override {
        ClearTestHostMap();
        m_server.Stop();
        TrackingWindowHandlers::TearDown();
    }

    template <typename W>
    static W* Find(const char* unit) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == u"TrackingWindow" && window->isVisible())
                return window->findChild<W*>(ToQString(unit));
        return nullptr;
    }

    test_http::HttpServer m_server;
};

TEST_F(TrackingQueryFocus, TheFocusIsBackWhereItWasAfterTheQuery) {
    const struct {
        const char* name;
        const char* movedDuringQuery;  // where the user puts the focus while the page loads
        const char* after;
    } cases[] = {
        {"left alone", nullptr, "按钮1"},
        {"moved to the keyword box", "编辑框1", "编辑框1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The focus move is queued, so it runs while the query waits for this reply rather than
        // before the click.
        m_server.SetHandler([&](const test_http::Request&) {
            if (c.movedDuringQuery)
                QMetaObject::invokeMethod(
                    qApp,
                    [&] { Find<QWidget>(c.movedDuringQuery)->setFocus(Qt::MouseFocusReason); },
                    Qt::QueuedConnection);
            // An empty page is enough, since only where the focus ends up is checked.
            return test_http::Reply::Page("<html></html>");
        });
        AnswerWindow(kTrackingWindow, [&] {
            TypeText(kTrackingWindow, "编辑框1", "QL240301002");
            SelectItem(kTrackingWindow, "组合框1", 0);
            auto* query = Find<QPushButton>("按钮1");
            ASSERT_NE(query, nullptr);
            // A user's click, which gives the button the focus as it runs the query.
            const std::size_t requests = m_server.RequestCount();
            // A real mouse click gives the button the focus, and the query disables the button
            // while it runs.
            QTest::mouseClick(query, Qt::LeftButton);
            EXPECT_EQ(m_server.RequestCount(), requests + 1);
            // When the query ends, its button is enabled again.
            EXPECT_FALSE(Unit(kTrackingWindow, "按钮1").Disabled());
            // The focus is back on the query button, or it stays where the user moved it during
            // the query; the class of whatever holds it is printed on failure.
            EXPECT_EQ(query->window()->focusWidget(), Find<QWidget>(c.after))
                << query->window()->focusWidget()->metaObject()->className();
            // Closed here so that the modal LoadWindow returns and the next case opens a fresh
            // window.
            CloseByUser(kTrackingWindow);
        });
        LoadWindow(kTrackingWindow, {}, true);
    }
}

}  // namespace
