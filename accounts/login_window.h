#pragma once
// The login window: nobody reaches the ledger without passing it.

void InitLoginWindow();
void CheckLogin();
void QuitLogin();
void LoginWindowCloseRequest();
// FindPasswordRecord's condition: the current record bears the name of the user picked.
bool IsSelectedUserRecord();
void BindLoginWindowHandlers();
