#pragma once
// The program's nine globals. They live for the whole process and belong to the window thread.

#include <memory>

#include "platform/text/text.h"
#include "web/regex_matcher.h"

extern Text SelectedRecordCondition;  // identifies the record of the selected ledger row
extern Text ListFilter;               // condition of the ledger list; empty: the whole table
extern Text EditMode;                 // "添加" or "修改"
extern Text ProgramFolder;            // the program's folder, no trailing "/"
extern int StartLockFile;             // file number of the held-open Start.ini
extern Text CurrentUser;              // the logged-in user
extern Text SuperUserPassword;        // record 1's password, for the initial-password hint
extern std::unique_ptr<RegexMatcher> TrackingRegex;  // the waybill queries' matcher
extern std::unique_ptr<RegexMatcher> LookupRegex;    // the office lookup's matcher
