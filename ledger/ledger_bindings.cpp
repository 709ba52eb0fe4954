#include "ledger/ledger_bindings.h"

#include "ledger/ledger_record.h"
#include "ledger/print_window.h"
#include "ledger/selection_filters.h"
#include "platform/forms/runtime.h"

void BindLedgerHandlers() {
    RegisterUnitHandler(kMainWindow, kLedgerList, UnitEvent::SelectionChanged, LoadSelectedRecord);
    RegisterUnitHandler(kMainWindow, "日期框2", UnitEvent::ContentChanged,
                        [] { ApplyDateRangeFilter("日期框2"); });
    RegisterUnitHandler(kMainWindow, "日期框3", UnitEvent::ContentChanged,
                        [] { ApplyDateRangeFilter("日期框3"); });
    RegisterUnitHandler(kMainWindow, "编辑框7", UnitEvent::ContentChanged, ApplySearchFilter);
    RegisterWindowHandler(kPrintWindow, WindowEvent::Created, InitPrintWindow);
    RegisterUnitHandler(kPrintWindow, "按钮1", UnitEvent::Click, PrintLedgerGrid);
    RegisterUnitHandler(kPrintWindow, "按钮2", UnitEvent::Click, PreviewLedgerGrid);
}
