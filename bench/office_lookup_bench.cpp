// Cuts a directory answer of 20,000 offices into rows and lists them, through the lookup's own
// click handler; the request object gives the page at once, so the time is the program's.
//
// Prints:
//   office-lookup rows=20000: <ms>
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/globals.h"
#include "lookups/office_lookup.h"
#include "platform/forms/runtime.h"
#include "platform/forms/unit_handles.h"
#include "platform/net/http_request_object.h"
#include "platform/text/values.h"

namespace {

// The page holds a header row besides these, so the row check at the end passes only if the
// listing leaves the header out.
constexpr int kOffices = 20000;

// Answers every request with the same page, without a network.
class CannedPage : public HttpRequestObject {
public:
    // The page is copied into bytes once; ResponseBody hands out a copy of them on each call.
    explicit CannedPage(const Text& page) : m_page(page.begin(), page.end()) {}
    // The request's set-up and send calls do nothing, so the lookup can make them as usual.
    void SetTimeouts(int, int, int, int) override {}
    void Open(const Text&, const Text&, bool) override {}
    void SetOption(int, int) override {}
    void SetRequestHeader(const Text&, const Text&) override {}
    void Send(const Text&) override {}
    void Send(const Bytes&) override {}
    Bytes ResponseBody() const override { return m_page; }
    Text GetAllResponseHeaders() const override { return "Content-Type: text/html"; }
    int Status() const override { return 200; }

private:
    Bytes m_page;
};

// Each row has four cells ending in CRLF; the cell texts carry entities, a line break and bold
// tags, so cutting the rows has to deal with markup. For i = 5: 上海 浦东, 安运快运, 015-60000005, 货运市场6号.
Text DirectoryPage() {
    auto row = [](const Text& place, const Text& carrier, const Text& phone, const Text& where) {
        return "<tr><td><img src=\"i.gif\" align=\"absmiddle\">" + place +
               "</td>\r\n"
               "<td><div align=\"center\">" +
               carrier +
               "</div></td>\r\n"
               "<td><div align=\"center\">" +
               phone +
               "</div></td>\r\n"
               "<td><div align=\"center\">" +
               where + "</div></td></tr>\r\n";
    };
    const char* cities[] = {"北京&nbsp;朝阳", "上海 浦东", "广州<br>天河", "成都 武侯"};
    const char* carriers[] = {"<b>顺达物流</b>", "安运快运", "通途&amp;货运", "远航物流"};
    Text page = "<html><body><table>\r\n" + row("地点", "物流", "电话", "位置");
    for (int i = 0; i < kOffices; ++i)
        page += row(cities[i % 4], carriers[(i / 4) % 4],
                    "0" + ToText(10 + i % 90) + "-" + ToText(60000000 + i),
                    "货运市场" + ToText(1 + i % 300) + "号");
    return page + "</table></body></html>\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Text page = DirectoryPage();
    // Each request gets a new CannedPage built from the page, which lives until main returns.
    SetHttpRequestObjectFactory([&] { return std::make_unique<CannedPage>(page); });
    // The lookup's regex matcher is set before the handlers can run and reset once the run is
    // over.
    LookupRegex = std::make_unique<RegexMatcher>();
    BindOfficeLookupWindowHandlers();
    LoadWindow(kOfficeLookupWindow);

    // The time covers the click handler and the events it leaves for the list to show.
    const auto start = std::chrono::steady_clock::now();
    RunOfficeLookup();
    QApplication::processEvents();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The listed rows are counted so that no time is printed for a page that was cut wrongly; the
    // run then fails with 1.
    const int rows = ListView(kOfficeLookupWindow, "超级列表框1").ItemCount();
    if (rows != kOffices) {
        std::fprintf(stderr, "listed %d rows, expected %d\n", rows, kOffices);
        return 1;
    }
    std::printf("office-lookup rows=%d: %.1f\n", kOffices, ms);
    UnloadWindow(kOfficeLookupWindow);
    LookupRegex.reset();
    return 0;
}
