#pragma once
// Deletes the record of every ticked ledger row, one message per record, then lists the whole
// table.

void DeleteCheckedRecords();
