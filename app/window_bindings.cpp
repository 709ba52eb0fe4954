#include "app/window_bindings.h"

#include "app/main_window.h"

void BindWindowHandlers() { BindMainWindowHandlers(); }
