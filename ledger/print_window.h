#pragma once
// The print window: a snapshot of what the ledger list shows, in a grid that the grid itself
// prints or previews.

#include "platform/text/text.h"

inline const Text kPrintWindow = "PrintWindow";
inline const Text kPrintGrid = "高级表格1";

// The created handler: the titles, then one grid row per list row, every cell as the list shows
// it.
void InitPrintWindow();
void PrintLedgerGrid();
void PreviewLedgerGrid();
