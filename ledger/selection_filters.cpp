/*
 * Turns the ledger list's current row into SelectedRecordCondition and an EntryBuffer record, and
 * rebuilds ListFilter from the date boxes or the keyword box before refreshing the list. A row
 * that reads exactly is read back from the table through its condition. Any other row is copied
 * from the list cells under kUnreadableRowCondition, which SaveRecord refuses to save to.
 */
#include "ledger/selection_filters.h"

#include "app/globals.h"
#include "ledger/entry_buffer.h"
#include "ledger/ledger_list.h"
#include "platform/forms/unit_handles.h"

Text CurrentRowCondition() {
    const ListView list(kMainWindow, kLedgerList);
    const int item = list.CurrentItem();
    // Its cells would find the row that it looks like; this condition finds nothing.
    if (!LedgerRowReadsExactly(item)) return kUnreadableRowCondition;
    Texts titles;
    Texts cells;
    // There is one title and one cell per list column, so whichever column is last becomes the
    // date term.
    for (int c = 0; c < list.ColumnCount(); ++c) {
        titles.push_back(list.ColumnTitle(c));
        cells.push_back(list.CellText(item, c));
    }
    return SelectedRecordConditionOf(titles, cells);
}

void LoadSelectedRecord() {
    const ListView list(kMainWindow, kLedgerList);
    SelectedRecordCondition = CurrentRowCondition();
    LedgerRecord record;
    // The buffer shows what the list shows of a row that cannot be read exactly.
    if (SelectedRecordCondition == kUnreadableRowCondition) {
        const int item = list.CurrentItem();
        for (std::size_t i = 0; i < record.texts.size(); ++i) {
            // List columns 0 to 6 fill the texts in order, and the date is parsed from the last
            // column.
            record.texts[i] = list.CellText(item, static_cast<int>(i));
        }
        record.date = ToDateTime(list.CellText(item, list.ColumnCount() - 1));
        WriteEntryBuffer(record, SelectedRecordCondition);
        return;
    }
    RecordSet set(kMainWindow, kLedgerRecordSet);
    set.OpenTableWhere(kLedgerTable, SelectedRecordCondition);
    for (std::size_t i = 0; i < kLedgerTextFields.size(); ++i) {
        set.ReadTextField(kLedgerTextFields[i], record.texts[i]);
    }
    set.ReadDateField(kLedgerDateField, record.date);
    set.CloseRecordSet();
    WriteEntryBuffer(record, SelectedRecordCondition);
}

void ApplyDateRangeFilter(const char* dateBox) {
    DateBox(kMainWindow, dateBox).SetExtraDateTime(GetCurrentDateTime());
    // The range always runs from 日期框2 to 日期框3, whichever box changed.
    ListFilter = DateRangeCondition(DateBox(kMainWindow, "日期框2").Value(),
                                    DateBox(kMainWindow, "日期框3").Value());
    RefreshLedgerList();
}

void ApplySearchFilter() {
    const Text keyword = EditBox(kMainWindow, "编辑框7").Content();
    // A keyword of blanks alone clears the filter so every row shows. Any other keyword goes in
    // untrimmed.
    ListFilter = TrimBlanks(keyword).empty() ? Text() : KeywordCondition(keyword);
    RefreshLedgerList();
}
