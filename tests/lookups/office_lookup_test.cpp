// The office lookup against a loopback directory: the form as the directory receives it, the
// rows listed from its answer, the two message boxes, and clicks and closes during the lookup.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>

#include <limits>
#include <memory>

#include "app/globals.h"
#include "lookups/office_lookup.h"
#include "platform/forms/form_loader.h"
#include "platform/forms/report_list_view.h"
#include "platform/forms/unit_handles.h"
#include "platform/net/curl_handles.h"
#include "platform/net/http_request_object.h"
#include "platform/text/encoding.h"
#include "support/http_server.h"
#include "support/runtime_fixture.h"

using namespace runtime_testing;
using test_http::Reply;

namespace {

// One office as the directory lists it; each text goes into its table cell unchanged, so a field
// may carry tags, entities or whitespace that the listed row must show cleaned.
struct Office {
    Text place, carrier, phone, location;
};

// Column titles in the same cell markup as an office row. OneMatchOrNoneIsTheNoResultMessage shows
// that a page whose only row is an office lists nothing, so every page that should list offices
// starts with this row.
const Text kHeaderRow =
    "<tr><td><img src=\"t.gif\" align=\"absmiddle\">地点</td>\r\n"
    "<td><div align=\"center\">物流</div></td>\r\n"
    "<td><div align=\"center\">电话</div></td>\r\n"
    "<td><div align=\"center\">位置</div></td></tr>\r\n";

// Differs from kHeaderRow only in the image name and the four cell texts, with the same \r\n after
// each cell.
Text OfficeRow(const Office& o) {
    return "<tr><td><img src=\"i.gif\" align=\"absmiddle\">" + o.place +
           "</td>\r\n"
           "<td><div align=\"center\">" +
           o.carrier +
           "</div></td>\r\n"
           "<td><div align=\"center\">" +
           o.phone +
           "</div></td>\r\n"
           "<td><div align=\"center\">" +
           o.location + "</div></td></tr>\r\n";
}

// A directory answer as the site writes it: GBK, a header row, then one row per office.
Text DirectoryPage(const std::vector<Office>& offices, bool headerRow = true) {
    Text page = "<html><head><title>货运部查询</title></head><body><table>\r\n";
    // Leaving the header out makes the first office the first match, which the lookup does not
    // list.
    if (headerRow) page += kHeaderRow;
    for (const Office& o : offices) page += OfficeRow(o);
    return page + "</table></body></html>\r\n";
}

// Between them these cells hold a tag, &nbsp;, &amp;, numeric entities, a tab and a <br> with
// spaces round it, so that kTwoRows checks each kind of cleaning.
const std::vector<Office> kTwoOffices = {
    {"北京 朝阳", "<b>天行物流</b>", "010-1234&nbsp;5678", "东三环&amp;北路"},
    {"北京\t海淀", "顺达", "&#49;&#50;3", "中关村 <br> 大街"},
};

// Joins each row's four cells with '|', so a whole listing is compared in one expectation and a
// cell that leaks into its neighbour shows up.
Texts Rows() {
    const ListView view(kOfficeLookupWindow, "超级列表框1");
    Texts rows;
    for (int i = 0; i < view.ItemCount(); ++i) {
        Text row;
        for (int c = 0; c < 4; ++c) row += (c ? "|" : "") + view.CellText(i, c);
        rows.push_back(row);
    }
    return rows;
}

// kTwoOffices as listed. Tags are dropped, entities are replaced, and a tab, an &nbsp; or a <br>
// with its spaces each becomes one space. For example, "&#49;&#50;3" becomes "123" and "中关村 <br>
// 大街" becomes "中关村 大街".
const Texts kTwoRows = {"北京 朝阳|天行物流|010-1234 5678|东三环&北路",
                        "北京 海淀|顺达|123|中关村 大街"};

class OfficeLookup : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ASSERT_TRUE(m_server.Start());
        // Requests for the directory's host go to the loopback server's port, so the lookup keeps
        // its own URL and Host header.
        SetTestHostMap({{kOfficeDirectoryHost, m_server.Port()}});
        // A fresh matcher for each test; TearDown drops it, so no state from one test's matches
        // reaches the next.
        LookupRegex = std::make_unique<RegexMatcher>();
        BindOfficeLookupWindowHandlers();
    }
    void TearDown() override {
        LookupRegex.reset();
        // Also clears a request-object factory that a case of FailedRequestsShowTheFailureMessage
        // may have left installed.
        SetHttpRequestObjectFactory({});
        ClearTestHostMap();
        m_server.Stop();
        RuntimeTest::TearDown();
    }

    // Opens the window modal, as the icon bar does, and runs the user's actions in it.
    void InWindow(const std::function<void()>& actions) {
        // The window is closed after the actions unless they closed it already, because the modal
        // LoadWindow below returns only once the window is gone.
        AnswerWindow(kOfficeLookupWindow, [&] {
            actions();
            if (IsWindowLoaded(kOfficeLookupWindow)) CloseByUser(kOfficeLookupWindow);
        });
        LoadWindow(kOfficeLookupWindow, {}, true);
    }

    // Kind 0 selects the combo's first item and posts select=name; kind 1 posts select=officetel.
    void Lookup(const Text& keyword, int kind = 0) {
        SelectItem(kOfficeLookupWindow, "组合框1", kind);
        TypeText(kOfficeLookupWindow, "编辑框1", keyword);
        Click(kOfficeLookupWindow, "按钮1");
    }

    // Counts every message box since the fixture started, across all the windows a test opens.
    int MessageCount() const { return static_cast<int>(MessageBoxes().size()); }

    test_http::HttpServer m_server;
};

TEST(OfficeLookupLayout, EveryUnitAtItsStoredPlace) {
    // Loads the form alone, without the runtime or its handlers, so only the stored layout is
    // checked.
    std::unique_ptr<QWidget> window(runtime_detail::LoadForm(kOfficeLookupWindow));
    EXPECT_EQ(FromQString(window->windowTitle()), "货运部查询");
    EXPECT_EQ(window->geometry(), QRect(50, 50, 657, 470));
    EXPECT_EQ(window->property("borderStyle").toInt(), 2);
    auto* combo = window->findChild<QComboBox*>(ToQString("组合框1"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->geometry(), QRect(8, 13, 144, 20));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(FromQString(combo->itemText(0)), "按地点查询");
    EXPECT_EQ(FromQString(combo->itemText(1)), "按物流查询");
    EXPECT_EQ(combo->currentIndex(), 0);
    auto* edit = window->findChild<QLineEdit*>(ToQString("编辑框1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry(), QRect(152, 12, 224, 24));
    EXPECT_EQ(edit->maxLength(), std::numeric_limits<int>::max());  // no limit of characters
    auto* button = window->findChild<QWidget*>(ToQString("按钮1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(383, 10, 64, 29));
    auto* list = window->findChild<ReportListView*>(ToQString("超级列表框1"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->geometry(), QRect(-1, 49, 657, 391));
    const Text titles[] = {"地点", "物流", "电话", "位置"};
    const int widths[] = {150, 150, 150, 200};
    for (int c = 0; c < 4; ++c) {
        // The list's four column titles and widths, in order; the fourth column is wider than the
        // other three.
        EXPECT_EQ(
            FromQString(list->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()),
            titles[c]);
        EXPECT_EQ(list->columnWidth(c), widths[c]);
    }
}

TEST_F(OfficeLookup, PostsTheFormAsTheDirectoryExpects) {
    const struct {
        int kind;
        Text keyword;
        std::string body;
    } cases[] = {
        {0, "北京", "select=name&search=%B1%B1%BE%A9&Submit=%CC%E1%BD%BB"},
        {1, "天行", "select=officetel&search=%CC%EC%D0%D0&Submit=%CC%E1%BD%BB"},
        {0, "", "select=name&search=&Submit=%CC%E1%BD%BB"},
        {0, "a1", "select=name&search=%61%31&Submit=%CC%E1%BD%BB"},
        {1, " &=# ", "select=officetel&search=%20%26%3D%23%20&Submit=%CC%E1%BD%BB"},
    };
    // Every lookup here gets an empty page and so shows the no-result box, which is why each case
    // answers one box first.
    m_server.SetDefault(Reply::Page(DirectoryPage({})));
    InWindow([&] {
        for (const auto& c : cases) {
            AnswerNextMessageBox();
            Lookup(c.keyword, c.kind);
        }
    });
    // The server records each request, in order, so requests[i] belongs to cases[i].
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // Every byte of the keyword is percent-encoded, even letters and digits ("a1" as %61%31)
        // and a space as %20 rather than '+'. An empty keyword still sends search=, and Submit
        // always carries the same bytes.
        EXPECT_EQ(requests[i].body, cases[i].body);
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].target, "/chaxun/index.asp");
        EXPECT_EQ(requests[i].Header("Host"), kOfficeDirectoryHost);
        EXPECT_EQ(requests[i].Header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(requests[i].Header("Referer"), kOfficeDirectoryUrl);
    }
}

TEST_F(OfficeLookup, ListsEveryMatchButTheFirstCleaned) {
    m_server.SetDefault(Reply::Page(DirectoryPage(kTwoOffices)));
    InWindow([&] {
        Lookup("北京");
        EXPECT_EQ(Rows(), kTwoRows);
    });
    // A lookup that lists rows shows no message box.
    EXPECT_EQ(MessageCount(), 0);
}

TEST_F(OfficeLookup, OneMatchOrNoneIsTheNoResultMessage) {
    // These are no offices, a single office with no header row before it (so its only match is the
    // one skipped), and a page without a table.
    const Text pages[] = {DirectoryPage({}), DirectoryPage({kTwoOffices[0]}, false),
                          "<html>维护中</html>"};
    InWindow([&] {
        for (const Text& page : pages) {
            // Queued replies answer requests one each, in order, unlike SetDefault.
            m_server.Queue(Reply::Page(page));
            // Checked inside the box's answer: the list is already empty while the message is
            // showing, not only after it.
            AnswerNextMessageBox([] { EXPECT_TRUE(Rows().empty()); });
            Lookup("北京");
            EXPECT_TRUE(Rows().empty());
        }
    });
    const Text text = "对不起，没有查询到您需要的信息！，您可以联系我们（QQ" +
                      kOfficeContactNumber + "）提供信息，我们会对数据采集并添加，以便大家使用！";
    ASSERT_EQ(MessageCount(), 3);
    for (const MessageRecord& box : MessageBoxes())
        EXPECT_EQ(box, (MessageRecord{text, 0x30, "提示"}));
}

TEST_F(OfficeLookup, ASecondLookupReplacesTheRowsAndAFailedOneEmptiesThem) {
    InWindow([&] {
        m_server.Queue(Reply::Page(DirectoryPage(kTwoOffices)));
        Lookup("北京");
        m_server.Queue(
            Reply::Page(DirectoryPage({{"上海", "申通", "021", "浦东"}, kTwoOffices[1]})));
        Lookup("上海");
        EXPECT_EQ(Rows(), (Texts{"上海|申通|021|浦东", kTwoRows[1]}));
        // A reset connection fails the third lookup, and the rows from the second lookup must not
        // survive it.
        m_server.Queue(Reply::Reset());
        AnswerNextMessageBox();
        Lookup("上海");
        EXPECT_TRUE(Rows().empty());
    });
    ASSERT_EQ(MessageCount(), 1);
    // A failed request shows its own text, not the no-result message.
    EXPECT_EQ(MessageBoxes()[0], (MessageRecord{kOfficeLookupFailedMessage, 0x30, "提示"}));
}

// A failed request is reported as one, not as a directory without the office.
TEST_F(OfficeLookup, FailedRequestsShowTheFailureMessage) {
    // Each arrange breaks one thing: the host map, the transport, or the next reply.
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"refused",
         [] {
             // A port where nothing listens, so the connection is refused.
             SetTestHostMap({{kOfficeDirectoryHost, test_http::RefusedPort()}});
         }},
        {"closed mid-body",
         [this] { m_server.Queue(Reply::CloseMidBody(DirectoryPage(kTwoOffices), 100)); }},
        {"reset", [this] { m_server.Queue(Reply::Reset()); }},
        {"50 MB", [this] { m_server.Queue(Reply::Huge()); }},
        {"name not found",
         [] {
             // No port at all for the host, so its name does not resolve.
             SetTestHostMap({{kOfficeDirectoryHost, std::nullopt}});
         }},
        {"no transport", [] { SetHttpRequestObjectFactory([] { return nullptr; }); }},
        // Error pages whose rows would otherwise be listed.
        {"404", [this] { m_server.Queue(Reply::Page(DirectoryPage(kTwoOffices), 404)); }},
        {"500", [this] { m_server.Queue(Reply::Page(DirectoryPage(kTwoOffices), 500)); }},
        {"404 without rows", [this] { m_server.Queue(Reply::Page(DirectoryPage({}), 404)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        InWindow([&] {
            AnswerNextMessageBox();
            Lookup("北京");
            EXPECT_TRUE(Rows().empty());
        });
        // Restores what an arrange may have changed, so each case starts from a working host and
        // transport.
        SetTestHostMap({{kOfficeDirectoryHost, m_server.Port()}});
        SetHttpRequestObjectFactory({});
    }
    // Each case shows exactly one box, with the same text as a reset connection.
    ASSERT_EQ(MessageCount(), static_cast<int>(std::size(cases)));
    for (const MessageRecord& box : MessageBoxes())
        EXPECT_EQ(box, (MessageRecord{kOfficeLookupFailedMessage, 0x30, "提示"}));
}

// Each count is the whole office rows after the header. A trailing row without its closing cells,
// or one cut off midway, is not counted. A row whose cells hold unclosed tags, odd entities or
// stray lead bytes still is.
TEST_F(OfficeLookup, MalformedPagesListOnlyWholeMatches) {
    const Text good = OfficeRow({"甲", "乙", "丙", "丁"});
    const struct {
        const char* name;
        Text page;
        int rows;
    } cases[] = {
        {"no </td>",
         kHeaderRow + good +
             "<td><img align=\"absmiddle\">无尾\r\n<div align=\"center\">x</div>\r\n",
         1},
        {"cut mid-cell", kHeaderRow + good + good.substr(0, good.size() / 2), 1},
        {"unclosed tags", kHeaderRow + good + OfficeRow({"<b", "<span class=\"", "<", "&"}), 2},
        {"entity naming zero", kHeaderRow + OfficeRow({"&#0;", "&#;", "&#xFFFFFFFF;", "x"}), 1},
        {"a lone lead byte", kHeaderRow + OfficeRow({"\x81", "乙\xfe", "丙", "丁"}) + good, 2},
        {"a zero byte ends the text", kHeaderRow + good + Text(1, '\0') + good, 1},
        {"the answer in UTF-8",
         Text(reinterpret_cast<const char*>(TextToUtf8(DirectoryPage(kTwoOffices)).c_str())), 2},
    };
    InWindow([&] {
        for (const auto& c : cases) {
            m_server.Queue(Reply::Page(c.page));
            Lookup("x");
            EXPECT_EQ(static_cast<int>(Rows().size()), c.rows) << c.name;
        }
    });
    // Every case lists at least one row, so none shows the no-result box.
    EXPECT_EQ(MessageCount(), 0);
}

// The header plus 20000 offices. The checks on the last row show that none is dropped and that
// cells stay in their columns.
TEST_F(OfficeLookup, ListsTwentyThousandRows) {
    std::vector<Office> offices;
    for (int i = 0; i < 20000; ++i)
        offices.push_back({"地点" + std::to_string(i), "物流", std::to_string(i), "位置"});
    m_server.SetDefault(Reply::Page(DirectoryPage(offices)));
    InWindow([&] {
        Lookup("x");
        const ListView view(kOfficeLookupWindow, "超级列表框1");
        ASSERT_EQ(view.ItemCount(), 20000);
        EXPECT_EQ(view.CellText(19999, 0), "地点19999");
        EXPECT_EQ(view.CellText(19999, 2), "19999");
    });
}

// The encoding handles events; a click that arrives then is ignored, not run inside the lookup.
TEST_F(OfficeLookup, AClickDuringTheEncodingStartsNoSecondLookup) {
    m_server.SetDefault(Reply::Page(DirectoryPage(kTwoOffices)));
    InWindow([&] {
        TypeText(kOfficeLookupWindow, "编辑框1", "北京");
        // Queued to run once the lookup lets events through, which is during the keyword's
        // encoding.
        QMetaObject::invokeMethod(
            qApp, [] { Click(kOfficeLookupWindow, "按钮1"); }, Qt::QueuedConnection);
        // This click starts the lookup; the queued click above arrives inside it and must not
        // start a second request.
        Click(kOfficeLookupWindow, "按钮1");
        EXPECT_EQ(Rows(), kTwoRows);
    });
    EXPECT_EQ(m_server.RequestCount(), 1u);
}

// Closed during the encoding, the lookup stops: no request, no message, no fault report.
TEST_F(OfficeLookup, AClosedWindowEndsTheLookupQuietly) {
    InWindow([&] {
        TypeText(kOfficeLookupWindow, "编辑框1", "北京");
        // The close comes while the keyword is being encoded, before any request is sent.
        QMetaObject::invokeMethod(
            qApp, [] { CloseByUser(kOfficeLookupWindow); }, Qt::QueuedConnection);
        Click(kOfficeLookupWindow, "按钮1");
        EXPECT_FALSE(IsWindowLoaded(kOfficeLookupWindow));
    });
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_EQ(MessageCount(), 0);
}

// A close asked for while the request runs waits for it; then the window closes, with no message
// after it and no rows, whatever the answer was.
TEST_F(OfficeLookup, AWindowClosedDuringTheRequestClosesWhenItEnds) {
    const struct {
        const char* name;
        Reply answer;
    } cases[] = {
        {"failed", Reply::Reset()},
        {"no office", Reply::Page(DirectoryPage({}))},
        {"offices", Reply::Page(DirectoryPage(kTwoOffices))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The close is queued when the request reaches the server, so it arrives while the request
        // is still running.
        m_server.SetHandler([&](const test_http::Request&) {
            QMetaObject::invokeMethod(
                qApp, [] { CloseByUser(kOfficeLookupWindow); }, Qt::QueuedConnection);
            return c.answer;
        });
        // The server runs across all three cases, so each case counts from its own starting point.
        const std::size_t requests = m_server.RequestCount();
        InWindow([&] {
            Lookup("北京");
            EXPECT_FALSE(IsWindowLoaded(kOfficeLookupWindow));
        });
        // The request was sent and answered even though the close was asked for during it.
        EXPECT_EQ(m_server.RequestCount(), requests + 1);
    }
    // A reply of any kind, even a failed one, shows no box once a close is pending.
    EXPECT_EQ(MessageCount(), 0);
}

}  // namespace
