/*
 * Defines the globals, each empty, zero or null until start-up sets it.
 */
#include "app/globals.h"

Text SelectedRecordCondition;
Text ListFilter;
Text EditMode;
Text ProgramFolder;
int StartLockFile = 0;
Text CurrentUser;
Text SuperUserPassword;
std::unique_ptr<RegexMatcher> TrackingRegex;
std::unique_ptr<RegexMatcher> LookupRegex;
