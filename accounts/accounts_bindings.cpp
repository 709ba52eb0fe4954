#include "accounts/accounts_bindings.h"

void BindAccountsHandlers() {}
