#pragma once
// The one routine that writes a record: EntryBuffer added or modified as EditMode says.

void SaveRecord();
