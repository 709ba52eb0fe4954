#include "ledger/entry_buffer.h"

#include "platform/forms/unit_handles.h"

LedgerRecord ReadEntryBuffer() {
    LedgerRecord record;
    for (std::size_t i = 0; i < kEntryTextUnits.size(); ++i) {
        record.texts[i] = EditBox(kMainWindow, kEntryTextUnits[i]).Content();
    }
    record.date = DateBox(kMainWindow, kEntryDateUnit).Value();
    return record;
}

void WriteEntryBuffer(const LedgerRecord& record) {
    for (std::size_t i = 0; i < kEntryTextUnits.size(); ++i) {
        EditBox(kMainWindow, kEntryTextUnits[i]).SetContent(record.texts[i]);
    }
    DateTime date = record.date;
    date.hour = date.minute = date.second = 0;
    DateBox(kMainWindow, kEntryDateUnit).SetValue(date);
}
