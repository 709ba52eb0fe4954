#include "ledger/save_record.h"

#include "app/globals.h"
#include "ledger/entry_buffer.h"
#include "ledger/ledger_list.h"
#include "platform/forms/unit_handles.h"

namespace {

// Each value is read from its unit just before its write; the first write that fails stops.
bool WriteEntryFields(RecordSet& set) {
    for (std::size_t i = 0; i < kLedgerTextFields.size(); ++i) {
        const Text value = EditBox(kMainWindow, kEntryTextUnits[i]).Content();
        if (!set.WriteTextField(kLedgerTextFields[i], value)) return false;
    }
    return set.WriteDateField(kLedgerDateField, DateBox(kMainWindow, kEntryDateUnit).Value());
}

}  // namespace

bool SaveRecord() {
    if (EditBox(kMainWindow, kEntryTextUnits[0]).Content().empty()) {
        ShowMessageBox("请输入编号后继续");
        return false;
    }
    if (EditBox(kMainWindow, kEntryTextUnits[1]).Content().empty()) {
        ShowMessageBox("请输入客户后继续");
        return false;
    }
    RecordSet set(kMainWindow, kLedgerRecordSet);
    if (EditMode == "添加") {
        set.OpenTableWhere(kLedgerTable,
                           DuplicateCondition(EditBox(kMainWindow, kEntryTextUnits[6]).Content()));
        if (set.GetRecordCount() > 0) {
            ShowMessageBox("您输入的货单票号重复，请重新输入");
            return false;
        }
        // The check's set is open on the table with every field and no rows: the new record
        // goes there, without reading the whole table only to append to it.
        set.AppendRecord();
    } else {
        if (SelectedRecordCondition == kUnreadableRowCondition) {
            ShowMessageBox(kUnreadableRowMessage);
            return false;
        }
        set.OpenTableWhere(kLedgerTable, SelectedRecordCondition);
    }
    // A store that does not reach the file is a failure like a refused write: nothing is
    // reported as saved, and the filter and the list stay.
    if (WriteEntryFields(set) && set.StoreRecord()) {
        ListFilter.clear();
        RefreshLedgerList();
        return true;
    }
    ShowMessageBox("记录" + EditMode + "失败");
    return false;
}
