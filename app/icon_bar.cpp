/*
 * Dispatches the icon bar's double-click by the current icon's index, 0 to 8, to a window, the
 * delete command or the program's end. Before the modify window opens, the selected row must hold
 * a record whose date the entry can take. CenterChildWindow then places that window inside the
 * main one and shows it.
 */
#include "app/icon_bar.h"

#include "app/globals.h"
#include "ledger/delete_records.h"
#include "ledger/entry_buffer.h"
#include "ledger/ledger_record.h"
#include "ledger/selection_filters.h"
#include "platform/forms/runtime.h"
#include "platform/forms/unit_handles.h"

namespace {

const Text kIconBar = "菜单项";

int CurrentIcon() { return Unit(kMainWindow, kIconBar).CurrentItem(); }

}  // namespace

void RunMenuBarCommand() {
    // Icons 0 and 1 open modal windows; an index outside 0 to 8, such as -1 with no icon current,
    // runs no command.
    if (CurrentIcon() == 0) {
        LoadWindow("AddWindow", kMainWindow, true);
    } else if (CurrentIcon() == 1) {
        LoadWindow("BatchAddWindow", kMainWindow, true);
    }
    if (CurrentIcon() == 2) {
        const bool selected = ListView(kMainWindow, kLedgerList).CurrentItem() != -1;
        // Another window's refused save leaves its values in the buffer: the window opens on
        // the selected record as stored, or on the user's own edits of it.
        if (selected && !EntryBufferHoldsRecord(CurrentRowCondition())) LoadSelectedRecord();
        // An empty first entry box counts as no record, even with a row selected.
        if (!selected || EditBox(kMainWindow, kEntryTextUnits[0]).Content().empty()) {
            ShowMessageBox("请选择需要修改的记录后继续");
            return;
        }
        if (const std::optional<DateTime> date = EntryDateNotHeld()) {
            ShowMessageBox("这条记录的日期 " + ToText(*date) + " 超出本软件能处理的日期范围（" +
                           EntryDateRange() + "），不能修改。");
            return;
        }
        EditMode = "修改";
        // Loaded without being modal, then made a child of the main window, then centred and
        // shown.
        LoadWindow("ModifyWindow", kMainWindow, false);
        MakeChildWindow("ModifyWindow", kMainWindow);
        CenterChildWindow(kMainWindow, "ModifyWindow");
    }
    if (CurrentIcon() == 3) DeleteCheckedRecords();
    if (CurrentIcon() == 4) LoadWindow("PrintWindow", kMainWindow, true);
    if (CurrentIcon() == 5) LoadWindow("TrackingWindow", kMainWindow, true);
    if (CurrentIcon() == 6) LoadWindow("OfficeLookupWindow", kMainWindow, true);
    // The password window opens modal with no owner window.
    if (CurrentIcon() == 7) LoadWindow("PasswordWindow", {}, true);
    if (CurrentIcon() == 8) EndProgram();
}

void CenterChildWindow(const Text& outer, const Text& inner) {
    const Unit outerWindow(outer);
    const Unit innerWindow(inner);
    // Halves in double precision, truncated toward zero: -84.5 gives -84, not -85.
    const int left = static_cast<int>(outerWindow.Width() / 2.0 - innerWindow.Width() / 2.0);
    // Height alike: an outer window 600 high and an inner one 300 high give a top of 150.
    const int top = static_cast<int>(outerWindow.Height() / 2.0 - innerWindow.Height() / 2.0);
    innerWindow.Move(left, top);
    innerWindow.SetVisible(true);
}
