#pragma once
// The main window's frame events.

void InitMainWindow();
void ResizeMainWindow();
void BindMainWindowHandlers();
