#include "lookups/office_lookup.h"

#include "app/globals.h"
#include "platform/forms/busy_cursor.h"
#include "platform/forms/runtime.h"
#include "platform/forms/unit_handles.h"
#include "platform/text/html_text.h"
#include "web/com_http_request.h"
#include "web/percent_encoding.h"

const Text kOfficeLookupWindow = "OfficeLookupWindow";
const Text kOfficeDirectoryHost = "directory.example";
const Text kOfficeDirectoryUrl = "http://" + kOfficeDirectoryHost + "/chaxun/index.asp";
const Text kOfficeContactNumber = "10000000";
const Text OfficeRowPattern =
    R"re(absmiddle">[\s|\S]*?(.*)</td>[\s|\S]*?center">(.*)</div>*[\s|\S]*?center">(.*)</div>*[\s|\S]*?center">(.*)</div>)re";

const Text kOfficeNotFoundMessage = "对不起，没有查询到您需要的信息！，您可以联系我们（QQ" +
                                    kOfficeContactNumber +
                                    "）提供信息，我们会对数据采集并添加，以便大家使用！";
const Text kOfficeLookupFailedMessage = "查询失败，未能连接货运部查询网站，请检查网络后重试。";

namespace {

bool lookupRunning = false;

// Marks a lookup as running for its whole extent, also when a fault abandons it.
class RunningLookup {
public:
    RunningLookup() { lookupRunning = true; }
    ~RunningLookup() { lookupRunning = false; }
    RunningLookup(const RunningLookup&) = delete;
    RunningLookup& operator=(const RunningLookup&) = delete;
};

}  // namespace

void RunOfficeLookup() {
    // The encoding below handles events: a second click then would run a lookup inside this one
    // and its rows would be listed twice.
    if (lookupRunning) return;
    const RunningLookup running;
    const WindowGuard window(kOfficeLookupWindow);

    const ListView list(kOfficeLookupWindow, "超级列表框1");
    list.DeleteAllItems();
    const ComboBox kind(kOfficeLookupWindow, "组合框1");
    const Text field = kind.ItemText(kind.CurrentItem()) == "按地点查询" ? "name" : "officetel";
    const Text keyword = UrlEncode(EditBox(kOfficeLookupWindow, "编辑框1").Content(), false, false);
    // Closed during the encoding: nothing left to ask for or to show.
    if (!window.IsOpen()) return;

    const Text body = "select=" + field + "&search=" + keyword + "&Submit=%CC%E1%BD%BB";
    Text method = "POST";
    Text page;
    int status = 0;
    {
        const BusyCursor busy;
        page = ComHttpRequestText(kOfficeDirectoryUrl, &method, body, nullptr, nullptr, nullptr,
                                  nullptr, false, 0, nullptr, {}, &status);
    }
    // The request handles no events, so a close asked for meanwhile is still waiting; a message box
    // would block it and leave the window open, so it is handled now and ends the lookup.
    ProcessPendingEvents();
    if (!window.IsOpen()) return;

    // An empty answer or an error page is a failed request, not a directory without the office.
    if (page.empty() || status >= 400) {
        ShowMessageBox(kOfficeLookupFailedMessage, kWarningMessage, "提示");
        return;
    }

    LookupRegex->ApplyPattern(OfficeRowPattern, page);
    const int count = LookupRegex->MatchCount();
    if (count <= 1) {
        ShowMessageBox(kOfficeNotFoundMessage, kWarningMessage, "提示");
        return;
    }
    for (int match = 2; match <= count; ++match) {
        const int item = list.InsertItem();
        for (int group = 1; group <= 4; ++group)
            list.SetCellText(item, group - 1,
                             CleanCellText(LookupRegex->SubMatchText(match, group)));
    }
}

void BindOfficeLookupWindowHandlers() {
    RegisterUnitHandler(kOfficeLookupWindow, "按钮1", UnitEvent::Click, RunOfficeLookup);
}
