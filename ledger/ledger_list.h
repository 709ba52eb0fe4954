#pragma once
// The ledger in the main window: its database units, the list, the totals and the use-time
// labels. Window thread only.

#include "platform/text/text.h"

// Holds the time of the last refresh, in the program folder.
inline const Text kUseTimeFileName = "recording.ini";

// Connects 数据库连接1 of MainWindow to the program folder's Record.mdb and binds 记录集1 to it.
// A missing or foreign file is named in a message box; the ledger then stays empty. False then.
// A file that another program holds locked is tried again from the second refresh on.
bool ConnectLedgerDatabase();
// Refills the list, the totals and the use-time labels under ListFilter.
void RefreshLedgerList();

// Whether a list item shows its stored record exactly, so that a condition built from its cells
// finds that record and no other one. False for a row written by another tool whose stored
// values read back changed, or whose date carries a time of day, which a condition cannot name.
bool LedgerRowReadsExactly(int item);
// SelectedRecordCondition for such a row: outside the condition grammar, so it finds nothing,
// and a modify refuses it with kUnreadableRowMessage.
inline const Text kUnreadableRowCondition = "（无法准确读取的记录）";
inline const Text kUnreadableRowMessage = "这条记录的内容无法准确读取，不能修改或删除。";
