/*
 * Sets up the tracking window, keeps its timestamped query log, switches tab pages by query mode
 * and guards the close button. It also binds these and RunWaybillQuery to the window's events.
 * While 按钮1 is disabled, the close handler does nothing.
 */
#include "lookups/tracking_window.h"

#include "lookups/waybill_query.h"
#include "platform/forms/unit_handles.h"

void InitTrackingWindow() {
    WindowHandle(kTrackingWindow).SetCaption("Quellan物流货款查询");
    AppendQueryLog("启动成功。");
}

void AppendQueryLog(const Text& message) {
    if (message.empty()) return;
    const Text line =
        FormatTimeHms(GetCurrentDateTime()) + " [Korvel提示：Quellan物流货款查询] " + message;
    const ListBox log(kTrackingWindow, "列表框1");
    const int index = log.AddItem(line);
    log.SetCurrentItem(index);
    // The query's handler runs for seconds without handling events; the line must show now.
    log.Repaint();
}

Text FormatTimeHms(const DateTime& dateTime) {
    // The value is padded on the left and cut to two characters, so 7 becomes "007" and then "07".
    auto two = [](int n) { return GetRightText("00" + ToText(n), 2); };
    return two(GetHour(dateTime)) + ":" + two(GetMinute(dateTime)) + ":" + two(GetSecond(dateTime));
}

void SelectQueryMode() {
    const int mode = ComboBox(kTrackingWindow, "组合框1").CurrentItem();
    // Only modes 0 to 2 have pages; -1, when nothing is selected, leaves the page as it is.
    if (mode >= 0 && mode <= 2) TabControl(kTrackingWindow, "选择夹1").SetCurrentPage(mode);
}

void CloseTrackingWindow() {
    // 按钮1 stays disabled for the length of a query, so the window cannot be unloaded under it.
    if (Unit(kTrackingWindow, "按钮1").Disabled()) return;
    UnloadWindow(kTrackingWindow);
}

void BindTrackingWindowHandlers() {
    RegisterWindowHandler(kTrackingWindow, WindowEvent::Created, InitTrackingWindow);
    RegisterUnitHandler(kTrackingWindow, "组合框1", UnitEvent::SelectionChanged, SelectQueryMode);
    RegisterUnitHandler(kTrackingWindow, "按钮1", UnitEvent::Click, RunWaybillQuery);
    RegisterUnitHandler(kTrackingWindow, "按钮2", UnitEvent::Click, CloseTrackingWindow);
}
