#pragma once
// The event bindings of every window's stored layout: which handler runs for which event.
// Bound once per process, before the program runs.

void BindWindowHandlers();
