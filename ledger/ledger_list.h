#pragma once
// The ledger in the main window: its database units, the list, the totals and the use-time
// labels. Window thread only.

#include "platform/text/text.h"

// Holds the time of the last refresh, in the program folder.
inline const Text kUseTimeFileName = "recording.ini";

// Connects 数据库连接1 of MainWindow to the program folder's Record.mdb and binds 记录集1 to it.
// A missing or foreign file is named in a message box; the ledger then stays empty. False then.
bool ConnectLedgerDatabase();
// Refills the list, the totals and the use-time labels under ListFilter.
void RefreshLedgerList();
void UpdateLedgerTotals();
