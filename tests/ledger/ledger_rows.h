#pragma once
// What the ledger list shows, for the ledger tests.

#include "ledger/ledger_record.h"
#include "platform/forms/unit_handles.h"

// Every item's eight cells, top to bottom.
inline std::vector<Texts> ListedRows() {
    const ListView list(kMainWindow, kLedgerList);
    std::vector<Texts> rows;
    for (int i = 0; i < list.ItemCount(); ++i) {
        Texts row;
        for (int c = 0; c < 8; ++c) row.push_back(list.CellText(i, c));
        rows.push_back(row);
    }
    return rows;
}
