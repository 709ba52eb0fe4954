// The tracking window's stored layout, its small handlers, and where the keyboard is after a query.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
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

struct UnitRow {
    const char* unit;
    const char* kind;
    const char* parent;
    QRect place;
};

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
    void SetUp() override { m_window.reset(runtime_detail::LoadForm(kTrackingWindow)); }
    template <typename W = QWidget>
    W* Find(const char* name) const {
        return m_window->findChild<W*>(ToQString(name));
    }
    std::unique_ptr<QWidget> m_window;
};

TEST_F(TrackingLayout, EveryUnitAtItsStoredPlace) {
    EXPECT_EQ(FromQString(m_window->windowTitle()), "Quellan物流货款查询");
    EXPECT_EQ(m_window->geometry(), QRect(50, 50, 658, 517));
    EXPECT_EQ(m_window->property("borderStyle").toInt(), 2);
    for (const UnitRow& row : kUnits) {
        SCOPED_TRACE(ToQString(row.unit).toStdString());
        QWidget* unit = Find(row.unit);
        ASSERT_NE(unit, nullptr);
        EXPECT_TRUE(unit->inherits(row.kind)) << unit->metaObject()->className();
        EXPECT_EQ(FromQString(unit->parentWidget()->objectName()), row.parent);
        EXPECT_EQ(unit->geometry(), row.place);
    }
}

TEST_F(TrackingLayout, CaptionsComboTabsAndPicture) {
    EXPECT_EQ(FromQString(Find<QLabel>("标签1")->text()), "运单编号：");
    auto* combo = Find<QComboBox>("组合框1");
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
            EXPECT_EQ(bool(align & Qt::AlignLeft), c == 0);
        }
    }
}

class TrackingWindowHandlers : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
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
    EXPECT_EQ(FormatTimeHms({2024, 1, 1, 7, 5, 9}), "07:05:09");
    EXPECT_EQ(FormatTimeHms({2024, 1, 1, 0, 0, 0}), "00:00:00");
    EXPECT_EQ(FormatTimeHms({2024, 1, 1, 23, 59, 59}), "23:59:59");
}

TEST_F(TrackingWindowHandlers, OpensWithOneSelectedLineAndModesSwitchPages) {
    AnswerWindow(kTrackingWindow, [] {
        const ListBox log(kTrackingWindow, "列表框1");
        ASSERT_EQ(log.ItemCount(), 1);
        EXPECT_EQ(log.ItemText(0), "07:05:09 [Korvel提示：Quellan物流货款查询] 启动成功。");
        EXPECT_EQ(log.CurrentItem(), 0);
        AppendQueryLog("");
        EXPECT_EQ(log.ItemCount(), 1);
        const TabControl tabs(kTrackingWindow, "选择夹1");
        for (int mode : {1, 2, 0}) {
            SelectItem(kTrackingWindow, "组合框1", mode);
            EXPECT_EQ(tabs.CurrentPage(), mode);
        }
        Unit(kTrackingWindow, "按钮1").SetDisabled(true);
        CloseTrackingWindow();
        EXPECT_TRUE(IsWindowLoaded(kTrackingWindow)) << "closed under a running query";
        Unit(kTrackingWindow, "按钮1").SetDisabled(false);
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
        m_server.SetHandler([&](const test_http::Request&) {
            if (c.movedDuringQuery)
                QMetaObject::invokeMethod(
                    qApp,
                    [&] { Find<QWidget>(c.movedDuringQuery)->setFocus(Qt::MouseFocusReason); },
                    Qt::QueuedConnection);
            return test_http::Reply::Page("<html></html>");
        });
        AnswerWindow(kTrackingWindow, [&] {
            TypeText(kTrackingWindow, "编辑框1", "QL240301002");
            SelectItem(kTrackingWindow, "组合框1", 0);
            auto* query = Find<QPushButton>("按钮1");
            ASSERT_NE(query, nullptr);
            // A user's click, which gives the button the focus as it runs the query.
            const std::size_t requests = m_server.RequestCount();
            QTest::mouseClick(query, Qt::LeftButton);
            EXPECT_EQ(m_server.RequestCount(), requests + 1);
            EXPECT_FALSE(Unit(kTrackingWindow, "按钮1").Disabled());
            EXPECT_EQ(query->window()->focusWidget(), Find<QWidget>(c.after))
                << query->window()->focusWidget()->metaObject()->className();
            CloseByUser(kTrackingWindow);
        });
        LoadWindow(kTrackingWindow, {}, true);
    }
}

}  // namespace
