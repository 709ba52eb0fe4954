/*
 * Starts and ends the program: makes the two regex matchers, registers their release for the
 * program's exit, loads the main window and runs the message loop.
 */
#include "app/program_entry.h"

#include "app/globals.h"
#include "platform/forms/runtime.h"

void RunProgram() {
    InitGlobals();
    RegisterExitRoutine(ReleaseGlobals);
    LoadWindow("MainWindow");
    RunMessageLoop();
    // Reached once the message loop returns; the program ends here.
    EndProgram();
}

void InitGlobals() {
    TrackingRegex = std::make_unique<RegexMatcher>();
    LookupRegex = std::make_unique<RegexMatcher>();
}

void ReleaseGlobals() {
    for (Text* text : {&SelectedRecordCondition, &ListFilter, &EditMode, &ProgramFolder,
                       &CurrentUser, &SuperUserPassword}) {
        if (!text->empty()) text->clear();
    }
    // Needs InitGlobals to have run: each matcher is destroyed before its pointer is freed.
    TrackingRegex->Destroy();
    TrackingRegex.reset();
    LookupRegex->Destroy();
    LookupRegex.reset();
}
