#include "tools/data_files.h"

bool MakeLedgerFile(const Text&) { return true; }
