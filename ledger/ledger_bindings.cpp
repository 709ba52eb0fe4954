#include "ledger/ledger_bindings.h"

void BindLedgerHandlers() {}
