#include "tools/data_files.h"

bool MakePasswordFile(const Text&) { return true; }
