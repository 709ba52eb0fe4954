/*
 * Moves a record between a window's eight entry units and a LedgerRecord, with MainWindow's own
 * units as the buffer between windows. Each buffer write keeps only the day and remembers which
 * stored record's condition the values belong to.
 */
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

namespace {

Text g_heldRecord;  // the condition of the stored record whose values the buffer holds
std::optional<DateTime> g_dateNotHeld;

}  // namespace

LedgerRecord ReadEntryBuffer() { return ReadRecordUnits(kMainWindow); }

void WriteEntryBuffer(const LedgerRecord& record, const Text& recordCondition) {
    LedgerRecord dated = record;
    dated.date = DayOf(record.date);
    WriteRecordUnits(kMainWindow, dated);
    g_heldRecord = recordCondition;
    g_dateNotHeld.reset();
    // Checked on the day-only date, so EntryDateNotHeld reports what the date box could not keep.
    if (!DateBox::Takes(dated.date)) g_dateNotHeld = dated.date;
}

bool EntryBufferHoldsRecord(const Text& recordCondition) {
    // An empty condition marks values of no stored record, so even an empty query never matches.
    return !g_heldRecord.empty() && g_heldRecord == recordCondition;
}

std::optional<DateTime> EntryDateNotHeld() { return g_dateNotHeld; }

Text EntryDateRange() {
    return ToText(DateBox::FirstDay()) + " 至 " + ToText(DateBox::LastDay());
}
