#include "accounts/accounts_bindings.h"

#include "accounts/login_window.h"

void BindAccountsHandlers() { BindLoginWindowHandlers(); }
