#include "accounts/lock_files.h"

#include "platform/files/files.h"

LockOutcome HoldLockFile(const Text& path, int* fileNumber) {
    int number = OpenDiskFile(path, FileAccess::ReadWrite, FileSharing::Exclusive);
    if (number == 0) number = OpenDiskFile(path, FileAccess::Read, FileSharing::Exclusive);
    if (fileNumber) *fileNumber = number;
    if (number != 0) return LockOutcome::Held;
    // The file is there and yet neither open took it: someone holds its lock.
    return FileExists(path) ? LockOutcome::HeldElsewhere : LockOutcome::CannotOpen;
}

Text LockFileMessage(const Text& path) {
    return "无法打开或建立文件 " + path + "，程序不能运行。";
}
