#pragma once
// The icon bar: the program's only menu, whose nine icons open every other window.

#include "platform/text/text.h"

// The double-click handler of the icon bar: runs the command of the current icon.
void RunMenuBarCommand();
// Places inner at the centre of outer and makes it visible.
void CenterChildWindow(const Text& outer, const Text& inner);
