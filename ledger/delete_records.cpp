#include "ledger/delete_records.h"

#include "app/globals.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "platform/forms/unit_handles.h"

void DeleteCheckedRecords() {
    const ListView list(kMainWindow, kLedgerList);
    // All ticks are taken before the first delete; the list is not refilled until the end.
    std::vector<int> ticked;
    const int n = list.ItemCount();
    for (int i = 0; i < n; ++i) {
        if (list.Checked(i)) ticked.push_back(i);
    }
    if (ticked.empty()) {
        ShowMessageBox("请勾选需要删除的记录后继续");
        return;
    }
    Texts titles;
    const int columns = list.ColumnCount();
    for (int c = 0; c < columns; ++c) titles.push_back(list.ColumnTitle(c));

    RecordSet set(kMainWindow, kLedgerRecordSet);
    for (const int t : ticked) {
        // Its cells would find the row that it looks like.
        if (!LedgerRowReadsExactly(t)) {
            ShowMessageBox("删除" + list.CellText(t, 0) + "失败：" + kUnreadableRowMessage);
            continue;
        }
        Texts cells;
        for (int c = 0; c < columns; ++c) cells.push_back(list.CellText(t, c));
        set.OpenTableWhere(kLedgerTable, SelectedRecordConditionOf(titles, cells));
        set.MoveFirstRecord();
        // The delete commits by itself, so its message tells what the file holds.
        if (set.DeleteCurrentRecord()) {
            ShowMessageBox("删除" + list.CellText(t, 0) + "成功");
        } else {
            ShowMessageBox("删除失败");
        }
        set.StoreRecord();
        set.CloseRecordSet();
    }
    ListFilter.clear();
    RefreshLedgerList();
}
