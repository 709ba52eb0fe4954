#include "ledger/modify_window.h"

#include "app/globals.h"
#include "ledger/entry_buffer.h"
#include "ledger/save_record.h"
#include "platform/forms/runtime.h"

namespace {

// The record the window was filled from. The main window stays usable while this one is open:
// a selection there, or a save or delete elsewhere, must not move this save to another record
// or turn it into an add.
Text modifiedRecordCondition;

}  // namespace

void InitModifyWindow() {
    modifiedRecordCondition = SelectedRecordCondition;
    WriteRecordUnits(kModifyWindow, ReadEntryBuffer());
}

void SaveModifyWindow() {
    WriteEntryBuffer(ReadRecordUnits(kModifyWindow), modifiedRecordCondition);
    UnloadWindow(kModifyWindow);
    EditMode = "修改";
    SelectedRecordCondition = modifiedRecordCondition;
    SaveRecord();
}
