#pragma once
// The notice window: two small pages in the screen's bottom-right corner beside the main window.

void InitNoticeWindow();
void BindNoticeWindowHandlers();
