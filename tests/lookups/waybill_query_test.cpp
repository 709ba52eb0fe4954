// The waybill query against the loopback carrier: rows, details and log lines per page and
// mode, the keyword as the carrier receives it, the faults, and a window closed mid-query.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/globals.h"
#include "lookups/tracking_window.h"
#include "lookups/waybill_query.h"
#include "platform/forms/unit_handles.h"
#include "platform/net/curl_handles.h"
#include "platform/net/internet.h"
#include "support/http_server.h"
#include "support/runtime_fixture.h"

using namespace runtime_testing;
using test_http::HttpServer;
using test_http::Reply;

namespace {

const Text kPrefix = "07:05:09 [Korvel提示：Quellan物流货款查询] ";
const Text kStarted = kPrefix + "启动成功。";
const Text kExtracting = kPrefix + "数据已获取，提取中......";
const Text kFirstFailed = kPrefix + "数据获取失败，请检查Quellan物流网站查询系统是否错误！";
// Longer than any test runs: a fetch that should end by itself is never cut short by its time.
constexpr int kUnboundedSeconds = 3600;

// Reads a fixture page from LOOKUPS_PAGES_DIR whole and in binary mode, so the server sends the
// page's bytes unchanged, with no line-ending translation.
std::string Page(const char* name) {
    const auto path = std::filesystem::path(LOOKUPS_PAGES_DIR) / name;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Flattens each list-view row into one string, with cells joined by "|" and no separator before
// the first cell. For example, cells QL2001, 上海 and 杭州 give "QL2001|上海|杭州", the form kRow2001 and
// the PageCase rows use.
Texts Rows(const char* list) {
    const ListView view(kTrackingWindow, list);
    Texts rows;
    for (int i = 0; i < view.ItemCount(); ++i) {
        Text row;
        for (int c = 0; c < view.ColumnCount(); ++c) row += (c ? "|" : "") + view.CellText(i, c);
        rows.push_back(row);
    }
    return rows;
}

// Collects the list box items in display order, so a comparison with Texts also checks their
// order.
Texts Lines(const char* list) {
    const ListBox box(kTrackingWindow, list);
    Texts lines;
    for (int i = 0; i < box.ItemCount(); ++i) lines.push_back(box.ItemText(i));
    return lines;
}

// Each test gets its own loopback carrier, a frozen clock and a fresh TrackingRegex. TearDown
// undoes these settings in reverse order, so no test setting carries over into the next test.
class WaybillQuery : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // If the server cannot start, the test stops here, before any host mapping points at a
        // port that is not listening.
        ASSERT_TRUE(m_server.Start());
        // Connections to kCarrierHost go to the loopback server's port, but the request still
        // names the carrier host, as KeywordsAsTheCarrierReceivesThem checks.
        SetTestHostMap({{kCarrierHost, m_server.Port()}});
        // The frozen clock fixes the time at the front of every log line to the one spelled out in
        // kPrefix.
        SetClockForTests([] { return DateTime{2024, 5, 6, 7, 5, 9}; });
        TrackingRegex = std::make_unique<RegexMatcher>();
        BindTrackingWindowHandlers();
        // This removes the time-out as a cause of failure, so only a case that sets its own
        // time-out can end by timing out.
        SetWaybillQueryTimeoutForTests(kUnboundedSeconds);
    }
    void TearDown() override {
        TrackingRegex.reset();
        // Putting the time-out back to 0 and the clock to empty keeps this test's values out of
        // later tests.
        SetWaybillQueryTimeoutForTests(0);
        SetClockForTests({});
        ClearTestHostMap();
        m_server.Stop();
        RuntimeTest::TearDown();
    }

    // Opens the window, runs the query as a user would, and hands the open window to check.
    void Query(const Text& keyword, int mode, const std::function<void()>& check) {
        // The answer is registered before LoadWindow opens the window. It ends with CloseByUser,
        // so the window is closed again when Query returns and check has seen it while it was
        // open.
        AnswerWindow(kTrackingWindow, [&] {
            TypeText(kTrackingWindow, "编辑框1", keyword);
            // A negative mode leaves the combo box unselected, which RefusedQueriesSendNothing
            // uses with -1.
            if (mode >= 0) SelectItem(kTrackingWindow, "组合框1", mode);
            // The checks that follow expect the query to have finished when Click returns: its
            // rows and log lines are already in place.
            Click(kTrackingWindow, "按钮1");
            check();
            CloseByUser(kTrackingWindow);
        });
        LoadWindow(kTrackingWindow, {}, true);
    }

    // Both buttons are enabled again only when no query is running. While a query runs, 按钮1 is
    // disabled, as ClosingDuringTheEncodingEndsTheQueryQuietly checks.
    void ExpectIdle() {
        EXPECT_FALSE(Unit(kTrackingWindow, "按钮1").Disabled());
        EXPECT_FALSE(Unit(kTrackingWindow, "按钮2").Disabled());
    }

    HttpServer m_server;
};

// The fields single, several and fuzzy are the expected rows of 超级列表框2, 1 and 3. detailLines is
// the expected number of lines in 列表框2. mode is both the combo box index and the index into the
// start lines.
struct PageCase {
    const char* name;
    const char* page;
    int mode;
    Texts single;
    Texts several;
    Texts fuzzy;
    int detailLines;
    Texts logAfterStart;  // after "开始 [...]。", before the end line
};

class QueryPages : public WaybillQuery, public ::testing::WithParamInterface<PageCase> {};

TEST_P(QueryPages, RowsDetailsAndLogLines) {
    const PageCase& c = GetParam();
    m_server.SetDefault(Reply::Page(Page(c.page)));
    // These are indexed by mode, so 0, 1 and 2 stand for single, several and fuzzy.
    const Text starts[] = {"开始 [单票查询]。", "开始 [多票查询]。", "开始 [模糊查询]。"};
    // Every case uses a keyword that contains a comma, so several mode passes its comma check, and
    // the end line always names QL1,QL2.
    Query("QL1,QL2", c.mode, [&] {
        EXPECT_EQ(Rows("超级列表框2"), c.single);
        EXPECT_EQ(Rows("超级列表框1"), c.several);
        EXPECT_EQ(Rows("超级列表框3"), c.fuzzy);
        const Texts details = Lines("列表框2");
        EXPECT_EQ(static_cast<int>(details.size()), c.detailLines);
        // The first detail line pairs its label with the first six characters of the single row,
        // which is the waybill number. For "QL1001|上海|…" that is "QL1001".
        if (c.detailLines == 16) {
            EXPECT_EQ(details[0], "运单编号 " + c.single.at(0).substr(0, 6));
            EXPECT_EQ(details[14], "备注 ") << "an empty value keeps the blank";
        }
        // The expected log is the start line, the mode's start line, the case's own lines, and
        // then the end line.
        Texts log = {kStarted, kPrefix + starts[c.mode]};
        for (const Text& line : c.logAfterStart) log.push_back(kPrefix + line);
        log.push_back(kPrefix + "订单号：QL1,QL2 查询完毕。");
        EXPECT_EQ(Lines("列表框1"), log);
        // After each query, the log list's current item is its newest line.
        EXPECT_EQ(ListBox(kTrackingWindow, "列表框1").CurrentItem(),
                  static_cast<int>(log.size()) - 1);
        ExpectIdle();
    });
}

const Text kExtractingLine = "数据已获取，提取中......";
const Text kFirstFailedLine = "数据获取失败，请检查Quellan物流网站查询系统是否错误！";
// These rows are shared by several cases. Fuzzy pages put the text-row match (kRow2001) before the
// cross match (kRow2003).
const Text kRow2001 = "QL2001|上海|杭州|2024-04-01|2024-04-02 - 杭州|2024-04-03";
const Text kRow2002 = "QL2002|上海|苏州|2024-04-01|2024-04-02 - 苏州|2024-04-04";
const Text kRow2003 = "QL2003|上海|南京|2024-04-01|在途|未提货";

// The logAfterStart lists show which failure lines each page causes. NoResult never reaches
// extraction. CutMidRow gets both failure lines. A single query on several.html finds no row and
// logs the first failure line.
INSTANTIATE_TEST_SUITE_P(
    Pages, QueryPages,
    ::testing::Values(
        PageCase{"SingleSettled",
                 "single_settled.html",
                 0,
                 {"QL1001|上海|北京|2024-03-01|2024-03-04 - 北京朝阳|已结算|2024-03-05"},
                 {},
                 {},
                 16,
                 {kExtractingLine}},
        PageCase{"SingleUnsettled",
                 "single_unsettled.html",
                 0,
                 {"QL1002|广州|成都|2024-03-02|未到货|未结算|未提货"},
                 {},
                 {},
                 16,
                 {kExtractingLine}},
        PageCase{"SingleFromASeveralPage",
                 "several.html",
                 0,
                 {},
                 {},
                 {},
                 0,
                 {kExtractingLine, kFirstFailedLine}},
        PageCase{"SeveralTakesTextRowsOnly",
                 "several.html",
                 1,
                 {},
                 {kRow2001, kRow2002},
                 {},
                 0,
                 {kExtractingLine}},
        PageCase{"FuzzyTextOnly",
                 "fuzzy_text.html",
                 2,
                 {},
                 {},
                 {kRow2001, kRow2002},
                 0,
                 {kExtractingLine, "数据获取失败，请检查。"}},
        PageCase{"FuzzyCrossOnly",
                 "fuzzy_cross.html",
                 2,
                 {},
                 {},
                 {kRow2003},
                 0,
                 {kExtractingLine, kFirstFailedLine}},
        PageCase{"FuzzyBothTextRowsFirst",
                 "fuzzy_both.html",
                 2,
                 {},
                 {},
                 {kRow2001, kRow2003},
                 0,
                 {kExtractingLine}},
        PageCase{"NoResult",
                 "no_result.html",
                 0,
                 {},
                 {},
                 {},
                 0,
                 {"抱歉，没有找到您要查询的数据.........."}},
        PageCase{"CutMidRow",
                 "cut_mid_row.html",
                 2,
                 {},
                 {},
                 {},
                 0,
                 {kExtractingLine, kFirstFailedLine, "数据获取失败，请检查。"}}),
    [](const auto& info) { return std::string(info.param.name); });

// In one window: every query clears the three result lists, while the detail list keeps what
// the last single query with rows left, whatever the queries after it find.
TEST_F(WaybillQuery, EachQueryClearsTheResultListsButNotTheDetails) {
    // The keyword checks come before the menu checks, so a single query for QL1001 gets the
    // settled page rather than several.html. Fuzzy queries fall through to fuzzy_both.html.
    m_server.SetHandler([](const test_http::Request& request) {
        const std::string& query = request.target;
        auto has = [&](const char* part) { return query.find(part) != std::string::npos; };
        if (has("keyword=QL1001")) return Reply::Page(Page("single_settled.html"));
        if (has("keyword=gone")) return Reply::Page(Page("no_result.html"));
        // A single query on a several page finds no row.
        if (has("duopiaokscx") || has("danpiaokscx")) return Reply::Page(Page("several.html"));
        return Reply::Page(Page("fuzzy_both.html"));
    });
    struct Step {
        const char* name;
        Text keyword;
        int mode;
        std::size_t single, several, fuzzy;
    };
    // The third step sends no request, because several mode refuses a keyword without a comma, and
    // it clears all three result lists anyway.
    const Step steps[] = {
        {"single with rows", "QL1001", 0, 1, 0, 0},
        {"fuzzy", "QL2", 2, 0, 0, 2},
        {"several refused for want of a comma", "QL2", 1, 0, 0, 0},
        {"fuzzy again", "QL2", 2, 0, 0, 2},
        {"several", "QL1,QL2", 1, 0, 2, 0},
        {"single without rows", "none", 0, 0, 0, 0},
        {"single the carrier does not know", "gone", 0, 0, 0, 0},
    };
    AnswerWindow(kTrackingWindow, [&] {
        Texts details;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            TypeText(kTrackingWindow, "编辑框1", step.keyword);
            SelectItem(kTrackingWindow, "组合框1", step.mode);
            Click(kTrackingWindow, "按钮1");
            EXPECT_EQ(Rows("超级列表框2").size(), step.single);
            EXPECT_EQ(Rows("超级列表框1").size(), step.several);
            EXPECT_EQ(Rows("超级列表框3").size(), step.fuzzy);
            // The details are captured after the first step, the only single query with rows.
            // Every later step must leave those same 16 lines in place.
            if (details.empty()) details = Lines("列表框2");
            ASSERT_EQ(details.size(), 16u);
            EXPECT_EQ(Lines("列表框2"), details);
        }
        CloseByUser(kTrackingWindow);
    });
    LoadWindow(kTrackingWindow, {}, true);
}

// Single mode escapes only the reserved characters. Several mode escapes every byte, digits
// included. Fuzzy mode sends the character's UTF-8 bytes, where single mode sends its code page
// 936 bytes: the two byte pairs that codepage_test maps to the same unit.
TEST_F(WaybillQuery, KeywordsAsTheCarrierReceivesThem) {
    m_server.SetDefault(Reply::Page(Page("no_result.html")));
    Query("12 3&a#中", 0, [] {});
    Query("1,2", 1, [] {});
    Query("中", 2, [] {});
    // The requests are read only after the server has recorded all three, because the server works
    // apart from the test's calls.
    ASSERT_TRUE(m_server.WaitForRequests(3));
    const auto requests = m_server.Requests();
    EXPECT_EQ(requests[0].target,
              "/Yupucss/AjaxGoToKscx.asp?menu=danpiaokscx&keyword=12%203%26a%23%D6%D0");
    EXPECT_EQ(requests[1].target, "/Yupucss/AjaxGoToKscx.asp?menu=duopiaokscx&keyword=%31%2C%32");
    EXPECT_EQ(requests[2].target, "/Yupucss/AjaxGoToKscx.asp?menu=mohukscx&keyword=%E4%B8%AD");
    // The Host header keeps the carrier name even though the host map sends the connection to
    // loopback.
    EXPECT_EQ(requests[0].Header("Host"), kCarrierHost);
}

TEST_F(WaybillQuery, RefusedQueriesSendNothing) {
    // With no mode picked, or with an empty keyword, the log only gets the window's start line. No
    // mode start line is logged.
    Query("QL1", -1, [] { EXPECT_EQ(Lines("列表框1"), Texts{kStarted}); });
    Query("", 0, [] { EXPECT_EQ(Lines("列表框1"), Texts{kStarted}); });
    // The full-width comma does not count as a separator, so several mode logs its start line and
    // the hint, then stops.
    Query("1，2", 1, [this] {
        EXPECT_EQ(Lines("列表框1"), (Texts{kStarted, kPrefix + "开始 [多票查询]。",
                                           kPrefix + "请连续输入您的托运单号中间用 [,] 隔开。"}));
        ExpectIdle();
    });
    // One count, taken after all three queries, shows that none of them reached the server.
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

// Each constant is the exact text a FaultCase expects, without the time prefix.
const Text kRedirectLoopLine = "Quellan物流网站的页面转向次数过多，已放弃。";
const Text kRedirectSchemeLine = "Quellan物流网站把页面转向了不支持的地址，已放弃。";

// arrange runs before the query, to rewire the host map or set the server's reply. line is the
// single fault line expected between the start line and the end line.
struct FaultCase {
    const char* name;
    std::function<void(HttpServer&)> arrange;
    Text line;
};

// Each FaultCase starts from the same fixture. SetUp's host mapping and time-out apply unless
// arrange replaces them.
class QueryFaults : public WaybillQuery, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(QueryFaults, OneFaultLineThenTheEndLine) {
    const FaultCase& c = GetParam();
    c.arrange(m_server);
    // Single mode with QL1 is used for every fault, so the mode start line and the end line are
    // the same in each case.
    Query("QL1", 0, [&] {
        EXPECT_EQ(Lines("列表框1"), (Texts{kStarted, kPrefix + "开始 [单票查询]。",
                                           kPrefix + c.line, kPrefix + "订单号：QL1 查询完毕。"}));
        EXPECT_TRUE(Rows("超级列表框2").empty());
        ExpectIdle();
    });
}

INSTANTIATE_TEST_SUITE_P(
    Faults, QueryFaults,
    ::testing::Values(
        FaultCase{"NameNotFound",
                  [](HttpServer&) {
                      // With no port for the host, name lookup fails before any connection is
                      // made.
                      SetTestHostMap({{kCarrierHost, std::nullopt}});
                  },
                  "无法连接Quellan物流网站（找不到服务器），请检查网络连接。"},
        FaultCase{"Refused",
                  [](HttpServer&) {
                      // This port refuses the connection, which gives a different message from a
                      // failed name lookup.
                      SetTestHostMap({{kCarrierHost, test_http::RefusedPort()}});
                  },
                  "无法连接Quellan物流网站（连接被拒绝），请检查网络连接。"},
        FaultCase{"TimedOut",
                  [](HttpServer& s) {
                      // A stalled carrier never answers, so the time always runs out.
                      SetWaybillQueryTimeoutForTests(1);
                      // The expected message names a fixed number of seconds, whatever time-out is
                      // set here.
                      s.SetDefault(Reply::Stall());
                  },
                  "查询超时：Quellan物流网站10秒内没有回应，请稍后再试。"},
        FaultCase{"ServerError", [](HttpServer& s) { s.SetDefault(Reply::Page("oops", 500)); },
                  "Quellan物流网站返回错误（HTTP 500），请稍后再试。"},
        FaultCase{"Garbage", [](HttpServer& s) { s.SetDefault(Reply::Garbage()); },
                  "Quellan物流网站的页面没有收全，请重新查询。"},
        FaultCase{
            "ClosedMidBody",
            [](HttpServer& s) { s.SetDefault(Reply::CloseMidBody(std::string(4000, 'x'), 100)); },
            "Quellan物流网站的页面没有收全，请重新查询。"},
        FaultCase{"OverTheCap",
                  [](HttpServer& s) { s.SetDefault(Reply::Huge(kInternetBodyCap + 1)); },
                  "Quellan物流网站返回的页面超过16 MB，已放弃。"},
        FaultCase{"RedirectLoop",
                  [](HttpServer& s) {
                      // The redirect points back at the same query path, so following it can only
                      // end at the redirect limit.
                      s.SetDefault(Reply::Redirect("/Yupucss/AjaxGoToKscx.asp?menu=danpiaokscx"));
                  },
                  kRedirectLoopLine},
        FaultCase{
            "RedirectToAnotherScheme",
            [](HttpServer& s) { s.SetDefault(Reply::Redirect("ftp://" + kCarrierHost + "/QL1")); },
            kRedirectSchemeLine}),
    [](const auto& info) { return std::string(info.param.name); });

// The page is 15 MiB (15u << 20 = 15728640 bytes), below kInternetBodyCap as OverTheCap's expected
// line puts it. So the fetch succeeds, and extraction has to cope with rows that never close.
TEST_F(WaybillQuery, HugeUnclosedRowEndsWithoutRows) {
    std::string page = "<tr><td>";
    // Reserving the full size up front keeps the growth loop from reallocating again and again.
    page.reserve(15u << 20);
    while (page.size() < (15u << 20)) page += "<tr><td>x";
    m_server.SetDefault(Reply::Page(page));
    // The matcher's limits end the search; the query ends with its failure lines.
    Query("QL1", 2, [&] {
        EXPECT_TRUE(Rows("超级列表框3").empty());
        ExpectIdle();
    });
}

// The close comes once the carrier has the request; with no time-out to end the fetch, only the
// close can end it.
TEST_F(WaybillQuery, ClosingDuringTheFetchEndsTheQueryQuietly) {
    // A stalled reply keeps the fetch open for the whole unbounded time-out.
    m_server.SetDefault(Reply::Stall());
    AnswerWindow(kTrackingWindow, [&] {
        TypeText(kTrackingWindow, "编辑框1", "QL1");
        SelectItem(kTrackingWindow, "组合框1", 0);
        // The timer checks every 10 ms whether the request has arrived. It closes the window only
        // after that, so the close lands during the fetch and not before it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (m_server.RequestCount() == 0) return;
            poll.stop();
            CloseByUser(kTrackingWindow);
        });
        // The timer is started before Click, because Click returns only when the query ends. The
        // timer fires from the event handling inside Click.
        poll.start(10);
        Click(kTrackingWindow, "按钮1");
        EXPECT_FALSE(IsWindowLoaded(kTrackingWindow));
    });
    LoadWindow(kTrackingWindow, {}, true);
    // After the close, the carrier's connection must drop within 60 seconds, even though the
    // server never answers.
    EXPECT_TRUE(m_server.WaitForNoConnection(std::chrono::seconds(60))) << "the transfer goes on";
    // A freshly loaded window shows only its start line, so the abandoned query writes nothing
    // into the next window.
    Query("", 0, [] { EXPECT_EQ(Lines("列表框1"), Texts{kStarted}); });
}

// The close comes from inside the encoding, at its first handling of events; from then on each
// handling of events counts one step, so an encoding that goes on through the keyword shows.
TEST_F(WaybillQuery, ClosingDuringTheEncodingEndsTheQueryQuietly) {
    // A 30000-digit keyword ending in a comma passes several mode's check. Several mode escapes
    // every byte, so the encoding is long enough to be interrupted.
    const int keywordBytes = 30000;
    bool counting = false;
    int stepsAfterClose = 0;
    // While counting is on, each run posts itself again. stepsAfterClose therefore counts the
    // event handlings that happen after the close.
    std::function<void()> step = [&] {
        if (!counting) return;
        ++stepsAfterClose;
        QMetaObject::invokeMethod(qApp, step, Qt::QueuedConnection);
    };
    AnswerWindow(kTrackingWindow, [&] {
        TypeText(kTrackingWindow, "编辑框1", Text(keywordBytes, '7') + ",");
        SelectItem(kTrackingWindow, "组合框1", 1);
        // The queued call runs at the first event handling inside Click, which is during the
        // encoding. The disabled button shows that the query is under way.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                EXPECT_TRUE(Unit(kTrackingWindow, "按钮1").Disabled()) << "no query runs";
                EXPECT_EQ(Lines("列表框1").back(), kPrefix + "开始 [多票查询]。");
                CloseByUser(kTrackingWindow);
                counting = true;
                step();
            },
            Qt::QueuedConnection);
        Click(kTrackingWindow, "按钮1");
        // Counting stops once Click returns, so handlings after the query has ended are not
        // counted.
        counting = false;
    });
    LoadWindow(kTrackingWindow, {}, true);
    EXPECT_GT(stepsAfterClose, 0);
    // Fewer than 3000 handlings (30000 / 10) must pass between the close and the end. This shows
    // the encoding stops soon after the close instead of running through the whole keyword.
    EXPECT_LT(stepsAfterClose, keywordBytes / 10) << "the encoding went on after the close";
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

// The carrier holds its answer until the user has picked another mode.
TEST_F(WaybillQuery, ModePickedMidQueryLeavesRowsInTheFirstModesList) {
    // Both flags are atomic because the handler runs on the server's thread while the poll runs on
    // the test's thread.
    std::atomic<bool> asked{false};
    std::atomic<bool> picked{false};
    m_server.SetHandler([&](const test_http::Request&) {
        asked = true;
        // The server holds its answer for up to 6000 × 10 ms = 60 s, waiting for the pick. After
        // that it answers anyway.
        for (int i = 0; i < 6000 && !picked; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Reply::Page(Page("several.html"));
    });
    AnswerWindow(kTrackingWindow, [&] {
        TypeText(kTrackingWindow, "编辑框1", "QL1,QL2");
        SelectItem(kTrackingWindow, "组合框1", 1);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!asked) return;
            poll.stop();
            // Fuzzy mode is picked only after the request has arrived, so the query was sent in
            // several mode.
            SelectItem(kTrackingWindow, "组合框1", 2);
            picked = true;
        });
        poll.start(10);
        Click(kTrackingWindow, "按钮1");
        EXPECT_TRUE(picked.load());
        // The rows go to the list of the mode that was current at the click. The list of the newly
        // picked mode stays empty.
        EXPECT_EQ(Rows("超级列表框1"), (Texts{kRow2001, kRow2002}));
        EXPECT_TRUE(Rows("超级列表框3").empty());
        // The tab control follows the new pick, with page 2 matching mode 2, even though the rows
        // went to the several list.
        EXPECT_EQ(TabControl(kTrackingWindow, "选择夹1").CurrentPage(), 2);
        CloseByUser(kTrackingWindow);
    });
    LoadWindow(kTrackingWindow, {}, true);
}

}  // namespace
