#include "lookups/waybill_query.h"

#include <optional>

#include "app/globals.h"
#include "lookups/tracking_window.h"
#include "lookups/waybill_detail.h"
#include "platform/forms/unit_handles.h"
#include "platform/text/values.h"
#include "web/fetch_web_page.h"
#include "web/percent_encoding.h"

const Text kCarrierHost = "track.quellan.example";

namespace {

Text JoinLines(std::initializer_list<const char*> lines) {
    Text joined;
    for (const char* line : lines) joined += (joined.empty() ? "" : "\r\n") + Text(line);
    return joined;
}

}  // namespace

const Text kUnsettledWaybillPattern = JoinLines({
    "<td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>",
    R"(<span class="green">)",
    "<img src='images/cross.gif' alt='(.*?)'/>",
    "</span>",
    "</td>",
    "<td>(.*?)</td>",
    "<td><img src='images/cross.gif' alt='(.*?)'/></td>",
});

const Text kSettledWaybillPattern = JoinLines({
    "<td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>",
    R"(<span class="green">)",
    "(.*?)",
    "</span>",
    "</td>",
    "<td>(.*?)</td>",
    "<td><span class='green'>(.*?)</span>",
});

const Text kWaybillRowTextPattern = JoinLines({
    "<tr><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td>",
    R"(<td><span class="green">(.*?)</span>)",
    "</td><td><span class='green'>(.*?)</span></td>",
});

const Text kWaybillRowCrossPattern = JoinLines({
    "<tr><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td>",
    R"(<td><span class="green">(.*?)</span>)",
    "</td><td><img src='images/cross.gif' alt='(.*?)'/></td>",
});

namespace {

const Text kQueryPath = "/Yupucss/AjaxGoToKscx.asp?menu=";
const Text kNotFound = "没有找到您要查询的数据";
const Text kUnsettled = "未结算";
const Text kExtracting = "数据已获取，提取中......";
const Text kFirstPatternFailed = "数据获取失败，请检查Quellan物流网站查询系统是否错误！";
constexpr int kDefaultTimeoutSeconds = 10;
constexpr std::size_t kEncodePiece = 64;

int timeoutSeconds = kDefaultTimeoutSeconds;

// How a query's branch ended: with a page or a failure (the end line follows), refused before
// any request (no end line), or with its window gone (nothing more may touch it).
enum class Branch { Ended, Refused, WindowGone };

bool Contains(const Text& text, const Text& sought) { return FindInText(text, sought) > 0; }

// The encoders handle window events after every byte; a long keyword is encoded a piece at a
// time, so that a window closed meanwhile ends the query at once.
std::optional<Text> EncodeKeyword(const Text& keyword, bool utf8, const WindowGuard& window) {
    Text encoded;
    std::size_t at = 0;
    while (at < keyword.size()) {
        std::size_t end = at;
        while (end < keyword.size() && end - at < kEncodePiece)
            end += static_cast<std::size_t>(CharLengthAt(keyword, end));
        const Text piece = keyword.substr(at, end - at);
        // The single keyword keeps its GBK bytes, with only the URL's own characters escaped.
        encoded += utf8 ? UrlEncodeUtf8(piece) : UrlEncode(piece, true);
        if (!window.IsOpen()) return std::nullopt;
        at = end;
    }
    return encoded;
}

Text FaultLine(const FetchOutcome& outcome) {
    using End = FetchOutcome::End;
    if (outcome.end == End::TimedOut)
        return "查询超时：Quellan物流网站10秒内没有回应，请稍后再试。";
    if (outcome.end != End::Answered)
        return "无法连接Quellan物流网站（连接失败），请检查网络连接。";
    switch (outcome.fault) {
        case NetFault::NameNotFound:
            return "无法连接Quellan物流网站（找不到服务器），请检查网络连接。";
        case NetFault::Refused:
            return "无法连接Quellan物流网站（连接被拒绝），请检查网络连接。";
        case NetFault::ConnectFailed:
            return "无法连接Quellan物流网站（连接失败），请检查网络连接。";
        case NetFault::BrokenOff:
        case NetFault::Cancelled:
            return "Quellan物流网站的页面没有收全，请重新查询。";
        case NetFault::OverCap:
            return "Quellan物流网站返回的页面超过16 MB，已放弃。";
        case NetFault::TooManyRedirects:
            return "Quellan物流网站的页面转向次数过多，已放弃。";
        case NetFault::RedirectRefused:
            return "Quellan物流网站把页面转向了不支持的地址，已放弃。";
        case NetFault::None:
            break;
    }
    if (outcome.status >= 400)
        return "Quellan物流网站返回错误（HTTP " + ToText(outcome.status) + "），请稍后再试。";
    return {};
}

// Appends the matches of the last pattern to list, groups 1..columns to columns 0.., and
// gives whether there were any.
bool ListMatches(const ListView& list, int columns, bool showEachRow) {
    const int count = TrackingRegex->MatchCount();
    for (int k = 1; k <= count; ++k) {
        const int item = list.InsertItem();
        for (int j = 1; j <= columns; ++j)
            list.SetCellText(item, j - 1, TrackingRegex->SubMatchText(k, j));
        if (showEachRow) {
            list.EnsureVisible(item);
            list.Repaint();
        }
    }
    return count > 0;
}

// The steps every mode shares: encode the keyword, fetch the mode's page, and end on the
// carrier's not-found answer. The page to cut, or nothing once the branch has ended (end says how).
std::optional<Text> FetchBranchPage(const Text& menu, bool utf8, const WindowGuard& window,
                                    Branch& end) {
    end = Branch::WindowGone;
    const auto keyword = EncodeKeyword(EditBox(kTrackingWindow, "编辑框1").Content(), utf8, window);
    if (!keyword) return std::nullopt;
    Text address = "http://" + kCarrierHost + kQueryPath + menu + "&keyword=" + *keyword;
    FetchOutcome outcome;
    const Bytes body = FetchWebPage(address, 0, {}, {}, {}, {}, timeoutSeconds, nullptr, kUtf8ToGbk,
                                    nullptr, true, kTrackingWindow, &outcome);
    if (!window.IsOpen()) return std::nullopt;
    end = Branch::Ended;
    // A failure is logged as one line, and nothing is cut.
    if (const Text fault = FaultLine(outcome); !fault.empty()) {
        AppendQueryLog(fault);
        return std::nullopt;
    }
    Text page = ToText(body);
    if (Contains(page, kNotFound)) {
        AppendQueryLog("抱歉，没有找到您要查询的数据..........");
        return std::nullopt;
    }
    AppendQueryLog(kExtracting);
    return page;
}

Branch RunSingle(const WindowGuard& window) {
    AppendQueryLog("开始 [单票查询]。");
    Branch end = Branch::Ended;
    const auto page = FetchBranchPage("danpiaokscx", false, window, end);
    if (!page) return end;
    TrackingRegex->ApplyPattern(
        Contains(*page, kUnsettled) ? kUnsettledWaybillPattern : kSettledWaybillPattern, *page);
    if (TrackingRegex->MatchCount() <= 0) {
        AppendQueryLog(kFirstPatternFailed);
        return Branch::Ended;
    }
    ListMatches(ListView(kTrackingWindow, "超级列表框2"), 7, true);
    ShowWaybillDetail(*page);
    return Branch::Ended;
}

Branch RunSeveral(const WindowGuard& window) {
    AppendQueryLog("开始 [多票查询]。");
    if (!Contains(EditBox(kTrackingWindow, "编辑框1").Content(), ",")) {
        AppendQueryLog("请连续输入您的托运单号中间用 [,] 隔开。");
        return Branch::Refused;
    }
    Branch end = Branch::Ended;
    const auto page = FetchBranchPage("duopiaokscx", true, window, end);
    if (!page) return end;
    TrackingRegex->ApplyPattern(kWaybillRowTextPattern, *page);
    if (!ListMatches(ListView(kTrackingWindow, "超级列表框1"), 6, false))
        AppendQueryLog(kFirstPatternFailed);
    return Branch::Ended;
}

Branch RunFuzzy(const WindowGuard& window) {
    AppendQueryLog("开始 [模糊查询]。");
    Branch end = Branch::Ended;
    const auto page = FetchBranchPage("mohukscx", true, window, end);
    if (!page) return end;
    const ListView list(kTrackingWindow, "超级列表框3");
    TrackingRegex->ApplyPattern(kWaybillRowTextPattern, *page);
    if (!ListMatches(list, 6, true)) AppendQueryLog(kFirstPatternFailed);
    TrackingRegex->ApplyPattern(kWaybillRowCrossPattern, *page);
    if (!ListMatches(list, 6, true)) AppendQueryLog("数据获取失败，请检查。");
    return Branch::Ended;
}

void SetQueryButtonsDisabled(bool disabled) {
    Unit(kTrackingWindow, "按钮1").SetDisabled(disabled);
    Unit(kTrackingWindow, "按钮2").SetDisabled(disabled);
}

}  // namespace

void RunWaybillQuery() {
    // Encoding and fetching handle window events, and the close box stays free: after each
    // the query looks whether its own window is still open, and ends untouched if not.
    const WindowGuard window(kTrackingWindow);
    const EditBox keywordBox(kTrackingWindow, "编辑框1");
    const ComboBox modeBox(kTrackingWindow, "组合框1");
    if (keywordBox.Content().empty() || modeBox.CurrentItem() == -1) {
        SetQueryButtonsDisabled(false);
        return;
    }
    SetQueryButtonsDisabled(true);
    const WindowHandle handle(kTrackingWindow);
    for (const Text tag : {"1", "2", "3"})
        ListView(kTrackingWindow, handle.UnitByTag(tag)).DeleteAllItems();

    Branch branch = Branch::Refused;
    switch (modeBox.CurrentItem()) {
        case 0:
            branch = RunSingle(window);
            break;
        case 1:
            branch = RunSeveral(window);
            break;
        case 2:
            branch = RunFuzzy(window);
            break;
        default:
            break;
    }
    if (branch == Branch::WindowGone) return;
    if (branch == Branch::Ended) AppendQueryLog("订单号：" + keywordBox.Content() + " 查询完毕。");
    SetQueryButtonsDisabled(false);
}

void SetWaybillQueryTimeoutForTests(int seconds) {
    timeoutSeconds = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}
