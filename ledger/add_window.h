#pragma once
// The add window: one new record typed in, saved through EntryBuffer.

#include "platform/text/text.h"

inline const Text kAddWindow = "AddWindow";

// Click handler of "保  存". The window stays open with what was typed, whatever the save did.
void SaveAddWindow();
