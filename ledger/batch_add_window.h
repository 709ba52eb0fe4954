#pragma once
// The batch-add window: new records typed or picked into a grid, one row each, saved through
// SaveRecord. Rows it refuses stay in the grid for correction.

#include "platform/text/text.h"

inline const Text kBatchAddWindow = "BatchAddWindow";

// Created handler: the title row, and a pick list for each column of what LedgerList shows.
void InitBatchAddWindow();
// "增加一行": one more empty record row.
void AddGridRow();
// "保存": every record row through SaveRecord in add mode. The window closes unless a row that
// holds text was refused; then only the refused rows stay, and one message names both kinds.
void SaveBatchRows();
