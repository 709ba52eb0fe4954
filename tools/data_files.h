#pragma once
// The data files of a program folder, each made only when the folder has none.

#include "platform/text/text.h"

// Each gives false when the file was missing and could not be made; an existing file is kept.
bool MakeLedgerFile(const Text& folder);    // Record.mdb
bool MakePasswordFile(const Text& folder);  // Cipher.edb
