#pragma once
// Builds a window from its stored layout (forms/<WindowName>.ui, compiled into the program).

#include <QWidget>

#include "platform/text/text.h"

namespace runtime_detail {

// The type of every window, which the layouts' own font name stands for too.
QString WindowFontFamily();

// The window's widget, not yet shown; a missing or broken layout is a runtime fault.
QWidget* LoadForm(const Text& window);

}  // namespace runtime_detail
