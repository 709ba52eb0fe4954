#pragma once
// The one routine that writes a record: EntryBuffer added or modified as EditMode says.

// True when the record was stored.
bool SaveRecord();
