/*
 * Binds the handlers of all four areas: main window, ledger, accounts, then lookups.
 */
#include "app/window_bindings.h"

#include "accounts/accounts_bindings.h"
#include "app/main_window.h"
#include "ledger/ledger_bindings.h"
#include "lookups/lookups_bindings.h"

void BindWindowHandlers() {
    BindMainWindowHandlers();
    BindLedgerHandlers();
    BindAccountsHandlers();
    BindLookupsHandlers();
}
