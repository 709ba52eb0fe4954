/*
 * Binds the login window's event handlers, then the password window's.
 */
#include "accounts/accounts_bindings.h"

#include "accounts/login_window.h"
#include "accounts/password_window.h"

void BindAccountsHandlers() {
    BindLoginWindowHandlers();
    BindPasswordWindowHandlers();
}
