#pragma once
// The handlers that steer the ledger list: the selection loads its record into EntryBuffer; the
// date boxes and the keyword box set ListFilter.

#include "platform/text/text.h"

void LoadSelectedRecord();
// The condition that finds the record of the list's current row, as the selection builds it.
Text CurrentRowCondition();
// dateBox is the box that changed, 日期框2 or 日期框3.
void ApplyDateRangeFilter(const char* dateBox);
void ApplySearchFilter();
