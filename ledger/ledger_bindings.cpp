/*
 * Registers with the forms runtime which function runs for each unit event or window-created event
 * of the ledger windows.
 */
#include "ledger/ledger_bindings.h"

#include "ledger/add_window.h"
#include "ledger/batch_add_window.h"
#include "ledger/ledger_record.h"
#include "ledger/modify_window.h"
#include "ledger/print_window.h"
#include "ledger/selection_filters.h"
#include "platform/forms/runtime.h"

void BindLedgerHandlers() {
    RegisterUnitHandler(kMainWindow, kLedgerList, UnitEvent::SelectionChanged, LoadSelectedRecord);
    // Both date boxes share ApplyDateRangeFilter; each lambda passes the name of the box that
    // changed.
    RegisterUnitHandler(kMainWindow, "日期框2", UnitEvent::ContentChanged,
                        [] { ApplyDateRangeFilter("日期框2"); });
    RegisterUnitHandler(kMainWindow, "日期框3", UnitEvent::ContentChanged,
                        [] { ApplyDateRangeFilter("日期框3"); });
    // Runs on every content change, so each keystroke in the keyword box refilters the list.
    RegisterUnitHandler(kMainWindow, "编辑框7", UnitEvent::ContentChanged, ApplySearchFilter);
    RegisterUnitHandler(kAddWindow, "按钮1", UnitEvent::Click, SaveAddWindow);
    RegisterWindowHandler(kModifyWindow, WindowEvent::Created, InitModifyWindow);
    RegisterUnitHandler(kModifyWindow, "按钮1", UnitEvent::Click, SaveModifyWindow);
    RegisterWindowHandler(kBatchAddWindow, WindowEvent::Created, InitBatchAddWindow);
    // The same unit name means a different action in each window, since handlers are keyed by
    // window and unit together.
    RegisterUnitHandler(kBatchAddWindow, "按钮1", UnitEvent::Click, AddGridRow);
    RegisterUnitHandler(kBatchAddWindow, "按钮2", UnitEvent::Click, SaveBatchRows);
    RegisterWindowHandler(kPrintWindow, WindowEvent::Created, InitPrintWindow);
    RegisterUnitHandler(kPrintWindow, "按钮1", UnitEvent::Click, PrintLedgerGrid);
    RegisterUnitHandler(kPrintWindow, "按钮2", UnitEvent::Click, PreviewLedgerGrid);
}
