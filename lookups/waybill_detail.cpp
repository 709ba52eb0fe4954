/*
 * Builds one pattern covering sixteen label and value rows, and lists each row's pair from the
 * tracking matcher's first match.
 */
#include "lookups/waybill_detail.h"

#include "app/globals.h"
#include "lookups/tracking_window.h"
#include "platform/forms/unit_handles.h"

namespace {

Text BuildDetailPattern() {
    Text pattern = R"(<tr><td class="lefttd" >(.*?)</td><td class="righttd">(.*?)</td></tr>)";
    // Rows 2 to 16 add fifteen lines joined by CR LF, so one match spans all sixteen rows with 32
    // groups.
    for (int row = 2; row <= 16; ++row)
        pattern +=
            "\r\n"
            R"(<tr><td class="lefttd">(.*?)</td><td class="righttd">(.*?)</td></tr>)";
    return pattern;
}

}  // namespace

const Text kWaybillDetailPattern = BuildDetailPattern();

void ShowWaybillDetail(const Text& page) {
    const ListBox details(kTrackingWindow, "列表框2");
    details.Clear();
    TrackingRegex->ApplyPattern(kWaybillDetailPattern, page);
    if (TrackingRegex->MatchCount() <= 0) return;
    for (int row = 1; row <= 16; ++row)
        details.AddItem(TrackingRegex->SubMatchText(1, 2 * row - 1) + " " +
                        TrackingRegex->SubMatchText(1, 2 * row));
}
