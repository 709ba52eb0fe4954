#pragma once
// Lock files held for the life of the process: they keep a second copy of the program out of
// the same folder.

#include "platform/text/text.h"

enum class LockOutcome {
    Held,           // this process holds the file now
    HeldElsewhere,  // another opener holds it
    NotAFile,       // a folder, a pipe or a device stands there; it is not opened
    CannotOpen,     // it can be neither opened nor created
};

// Opens path with exclusive sharing and never closes it. A folder or file that cannot be written
// still locks through a read-only open. fileNumber, when given, receives the file number (0
// unless held).
LockOutcome HoldLockFile(const Text& path, int* fileNumber = nullptr);
// The message that names a lock file that could not be held, says why, and whether the program
// ends for it.
Text LockFileMessage(const Text& path, LockOutcome outcome, bool programEnds = true);
