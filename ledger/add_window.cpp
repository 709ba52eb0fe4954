/*
 * Saves the add window's values as a new record through the buffer.
 */
#include "ledger/add_window.h"

#include "app/globals.h"
#include "ledger/entry_buffer.h"
#include "ledger/save_record.h"

void SaveAddWindow() {
    WriteEntryBuffer(ReadRecordUnits(kAddWindow));
    EditMode = "添加";
    SaveRecord();
}
