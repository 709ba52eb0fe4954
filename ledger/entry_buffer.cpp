#include "ledger/entry_buffer.h"

#include "platform/forms/unit_handles.h"

LedgerRecord ReadRecordUnits(const Text& window) {
    LedgerRecord record;
    for (std::size_t i = 0; i < kEntryTextUnits.size(); ++i) {
        record.texts[i] = EditBox(window, kEntryTextUnits[i]).Content();
    }
    record.date = DateBox(window, kEntryDateUnit).Value();
    return record;
}

void WriteRecordUnits(const Text& window, const LedgerRecord& record) {
    for (std::size_t i = 0; i < kEntryTextUnits.size(); ++i) {
        EditBox(window, kEntryTextUnits[i]).SetContent(record.texts[i]);
    }
    DateBox(window, kEntryDateUnit).SetValue(record.date);
}

LedgerRecord ReadEntryBuffer() { return ReadRecordUnits(kMainWindow); }

void WriteEntryBuffer(const LedgerRecord& record) {
    LedgerRecord dated = record;
    dated.date.hour = dated.date.minute = dated.date.second = 0;
    WriteRecordUnits(kMainWindow, dated);
}
