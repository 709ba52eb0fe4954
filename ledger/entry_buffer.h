#pragma once
// EntryBuffer: the hidden units of MainWindow that carry one record between the windows.

#include <optional>

#include "ledger/ledger_record.h"

inline const std::array<Text, 7> kEntryTextUnits = {"编辑框1", "编辑框2", "编辑框3", "编辑框4",
                                                    "编辑框5", "编辑框6", "编辑框8"};
inline const Text kEntryDateUnit = "日期框1";

LedgerRecord ReadEntryBuffer();
// The date goes in without its time of day. recordCondition names the stored record whose values
// these are, as stored or as the user edited them in the modify window; an empty one stands for
// values that are no stored record's (an add's, a batch row's).
void WriteEntryBuffer(const LedgerRecord& record, const Text& recordCondition = {});
// Whether the buffer holds values of the record that recordCondition names: the modify window
// must never open on another window's values.
bool EntryBufferHoldsRecord(const Text& recordCondition);
// The date last written into the buffer when its date box could not take it, or nothing.
std::optional<DateTime> EntryDateNotHeld();
// The dates the buffer takes, in words for a refusal.
Text EntryDateRange();

// The edit windows hold the same eight units under the same names; these read and write a
// window's set of them, in record order.
LedgerRecord ReadRecordUnits(const Text& window);
void WriteRecordUnits(const Text& window, const LedgerRecord& record);
