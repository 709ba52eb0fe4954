#pragma once
// The process's entry into the runtime.

#include "platform/forms/runtime.h"

// Creates the application, runs entry until the program ends, and gives the exit code (0).
int RunApplication(int argc, char** argv, const Handler& entry);
// The same inside an existing application: tests run whole programs in-process this way.
int RunProgramInRuntime(const Handler& entry);
// Qt's own texts (the message box's button, the print dialog and preview) in the program's
// language; false when the system has no translation of them.
bool UseProgramLanguageForRuntimeTexts();
