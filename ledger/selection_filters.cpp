#include "ledger/selection_filters.h"

#include "app/globals.h"
#include "ledger/entry_buffer.h"
#include "ledger/ledger_list.h"
#include "platform/forms/unit_handles.h"

void LoadSelectedRecord() {
    const ListView list(kMainWindow, kLedgerList);
    SelectedRecordCondition.clear();
    const int n = list.ColumnCount();
    const int item = list.CurrentItem();
    Texts titles;
    Texts cells;
    for (int c = 0; c < n; ++c) {
        titles.push_back(list.ColumnTitle(c));
        cells.push_back(list.CellText(item, c));
    }
    LedgerRecord record;
    // Its cells would find the row that it looks like: the buffer shows what the list shows, and
    // the condition finds nothing.
    if (!LedgerRowReadsExactly(item)) {
        SelectedRecordCondition = kUnreadableRowCondition;
        for (std::size_t i = 0; i < record.texts.size(); ++i) {
            record.texts[i] = list.CellText(item, static_cast<int>(i));
        }
        record.date = ToDateTime(list.CellText(item, n - 1));
        WriteEntryBuffer(record);
        return;
    }
    SelectedRecordCondition = SelectedRecordConditionOf(titles, cells);

    RecordSet set(kMainWindow, kLedgerRecordSet);
    set.OpenTableWhere(kLedgerTable, SelectedRecordCondition);
    for (std::size_t i = 0; i < kLedgerTextFields.size(); ++i) {
        set.ReadTextField(kLedgerTextFields[i], record.texts[i]);
    }
    set.ReadDateField(kLedgerDateField, record.date);
    set.CloseRecordSet();
    WriteEntryBuffer(record);
}

void ApplyDateRangeFilter(const char* dateBox) {
    DateBox(kMainWindow, dateBox).SetExtraDateTime(GetCurrentDateTime());
    ListFilter = DateRangeCondition(DateBox(kMainWindow, "日期框2").Value(),
                                    DateBox(kMainWindow, "日期框3").Value());
    RefreshLedgerList();
}

void ApplySearchFilter() {
    const Text keyword = EditBox(kMainWindow, "编辑框7").Content();
    ListFilter = TrimBlanks(keyword).empty() ? Text() : KeywordCondition(keyword);
    RefreshLedgerList();
}
