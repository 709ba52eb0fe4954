#include "accounts/lock_files.h"

#include "platform/files/files.h"

LockOutcome HoldLockFile(const Text& path, int* fileNumber) {
    OpenFailure failure = OpenFailure::None;
    int number = OpenDiskFile(path, FileAccess::ReadWrite, FileSharing::Exclusive, &failure);
    if (number == 0 && failure == OpenFailure::CannotOpen)
        number = OpenDiskFile(path, FileAccess::Read, FileSharing::Exclusive, &failure);
    if (fileNumber) *fileNumber = number;
    if (number != 0) return LockOutcome::Held;
    return failure == OpenFailure::Locked ? LockOutcome::HeldElsewhere : LockOutcome::CannotOpen;
}

Text LockFileMessage(const Text& path) { return "无法打开或建立文件 " + path + "，程序不能运行。"; }
