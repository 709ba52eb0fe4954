#pragma once
// The ledger in the main window: its database units, the list, the totals and the use-time
// labels. Window thread only.

// Connects 数据库连接1 of MainWindow to the program folder's Record.mdb and binds 记录集1 to it.
// A missing or foreign file is named in a message box; the ledger then stays empty. False then.
// A file that another program holds locked is tried again from the second refresh on.
bool ConnectLedgerDatabase();
// Refills the list, the totals and the use-time labels under ListFilter.
void RefreshLedgerList();
void UpdateLedgerTotals();
