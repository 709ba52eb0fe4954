#pragma once
// The password window: the logged-in user changes his own password.

void InitPasswordWindow();
void ChangePassword();
void ClosePasswordWindow();
// FindPasswordRecord's condition: the current record bears the logged-in user's name.
bool IsCurrentUserRecord();
void BindPasswordWindowHandlers();
