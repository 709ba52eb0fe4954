#pragma once
// EntryBuffer: the hidden units of MainWindow that carry one record between the windows.

#include "ledger/ledger_record.h"

inline const std::array<Text, 7> kEntryTextUnits = {"编辑框1", "编辑框2", "编辑框3", "编辑框4",
                                                    "编辑框5", "编辑框6", "编辑框8"};
inline const Text kEntryDateUnit = "日期框1";

LedgerRecord ReadEntryBuffer();
// The date goes in without its time of day.
void WriteEntryBuffer(const LedgerRecord& record);

// The edit windows hold the same eight units under the same names; these read and write a
// window's set of them, in record order.
LedgerRecord ReadRecordUnits(const Text& window);
void WriteRecordUnits(const Text& window, const LedgerRecord& record);
