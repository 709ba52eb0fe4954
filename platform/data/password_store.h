#pragma once
// The local record database: small files of text records in record order, each opened under
// an alias. One database is current at a time, and in it one record; every operation acts on
// those. Window thread only.

#include <functional>
#include <optional>
#include <vector>

#include "platform/text/text.h"

// Opens the file under alias (an alias already open is closed first) and makes it current with
// record 1 current. False when the file is missing, is not a record database or cannot be read;
// no database is current then.
bool OpenPasswordDatabase(const Text& path, const Text& alias);
// Makes the database open under alias current; false when none is.
bool SelectPasswordDatabase(const Text& alias);
// Closes the current database; no database is current after.
void ClosePasswordDatabase();
void CloseAllPasswordDatabases();

// 0 when no database is current.
int CountPasswordRecords();
bool HasPasswordField(const Text& field);
// False when there is no such record; the current record then lies past the last one.
bool GotoFirstPasswordRecord();
bool SkipPasswordRecords(int count = 1);
// Tests the current record and then each following one, in record order, with the candidate
// current while condition runs; the first that qualifies stays current.
bool FindPasswordRecord(const std::function<bool()>& condition);

// The field of the current record; nullopt when there is no current record or field, or the
// value is not a text.
std::optional<Text> ReadPasswordField(const Text& field);
// Replaces the field of the current record; the change is on disk when this returns true.
bool WritePasswordField(const Text& field, const Text& value);

// Makes a new database file with these fields and records (each record one text per field, in
// field order). Never replaces a file: false when path exists or the file cannot be made, and
// then nothing is left at path.
bool CreatePasswordDatabase(const Text& path, const Texts& fields,
                            const std::vector<Texts>& records);
