/*
 * Takes and reports the program's lock files: an exclusive open that is never closed, and the
 * message for a lock that could not be held.
 */
#include "accounts/lock_files.h"

#include "platform/files/files.h"

LockOutcome HoldLockFile(const Text& path, int* fileNumber) {
    OpenFailure failure = OpenFailure::None;
    int number = OpenDiskFile(path, FileAccess::ReadWrite, FileSharing::Exclusive, &failure);
    // A file that refuses a read-write open is tried again read-only, so a file that cannot be
    // written still locks.
    if (number == 0 && failure == OpenFailure::CannotOpen)
        number = OpenDiskFile(path, FileAccess::Read, FileSharing::Exclusive, &failure);
    // Written before the outcome is chosen, so the caller gets 0 for every outcome but Held.
    if (fileNumber) *fileNumber = number;
    if (number != 0) return LockOutcome::Held;
    switch (failure) {
        case OpenFailure::Locked:
            return LockOutcome::HeldElsewhere;
        case OpenFailure::NotAFile:
            return LockOutcome::NotAFile;
        default:
            return LockOutcome::CannotOpen;
    }
}

Text LockFileMessage(const Text& path, LockOutcome outcome, bool programEnds) {
    const Text why = outcome == LockOutcome::NotAFile ? "文件 " + path + " 不是普通文件，无法打开"
                                                      : "无法打开或建立文件 " + path;
    return why + (programEnds ? "，程序不能运行。" : "，程序继续运行。");
}
