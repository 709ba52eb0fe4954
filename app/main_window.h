#pragma once
// The main window: the start-up road that its creation runs, and its frame events.

void InitMainWindow();
void ResizeMainWindow();
void BindMainWindowHandlers();
