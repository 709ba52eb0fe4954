/*
 * Binds every window's handlers, then hands RunProgram to the application runner.
 */
#include "app/program_entry.h"
#include "app/window_bindings.h"
#include "platform/forms/application.h"

int main(int argc, char** argv) {
    BindWindowHandlers();
    return RunApplication(argc, argv, RunProgram);
}
