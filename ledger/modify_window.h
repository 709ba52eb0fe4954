#pragma once
// The modify window: the selected record, filled from EntryBuffer, changed and saved back.

#include "platform/text/text.h"

inline const Text kModifyWindow = "ModifyWindow";

// Created handler: fills the window from EntryBuffer and remembers which record that is.
void InitModifyWindow();
// Click handler of "修  改": copies back, closes the window, then saves the remembered record.
void SaveModifyWindow();
