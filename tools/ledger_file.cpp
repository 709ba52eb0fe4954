/*
 * Makes the ledger file in the folder, keeping any existing one.
 */
#include "ledger/ledger_record.h"
#include "platform/files/files.h"
#include "tools/data_files.h"

bool MakeLedgerFile(const Text& folder) {
    const Text path = folder + "/" + kLedgerFileName;
    if (FileExists(path)) return true;
    return CreateLedgerFile(path);
}
