#include "ledger/print_window.h"

#include "ledger/ledger_record.h"
#include "platform/forms/unit_handles.h"

namespace {

constexpr int kColumns = 8;
// Cells the user may type into, as in the batch-add grid; nothing typed here is kept.
constexpr int kTextCells = 2;

}  // namespace

void InitPrintWindow() {
    const ListView list(kMainWindow, kLedgerList);
    const Grid grid(kPrintWindow, kPrintGrid);
    const int n = list.ItemCount();
    grid.SetRowCount(n + 1);
    grid.ApplyRangeSetting(0, 0, n, kColumns - 1, kTextCells);
    // The list's column titles are the field names.
    for (int c = 0; c < kColumns - 1; ++c)
        grid.SetCell(0, c, kLedgerTextFields[static_cast<std::size_t>(c)]);
    grid.SetCell(0, kColumns - 1, kLedgerDateField);
    // Row i holds the cells of list item i - 1, column for column; the grid shares the list's
    // rows as they are now rather than copying a million of them.
    grid.SetCells(1, 0, list.Rows());
}

void PrintLedgerGrid() { Grid(kPrintWindow, kPrintGrid).Print(); }

void PreviewLedgerGrid() { Grid(kPrintWindow, kPrintGrid).ShowPrintPreview(); }
