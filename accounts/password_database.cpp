/*
 * Opens the user database and checks typed passwords against a record's stored hash and the master
 * hash. StorePassword writes into whichever record is current, so the caller must position the
 * database on the user's record first.
 */
#include "accounts/password_database.h"

#include <optional>
#include <utility>

#include "platform/data/password_hash.h"
#include "platform/data/password_store.h"
#include "platform/forms/runtime.h"

namespace {

// Only its hash ships, so the program's bytes do not give the master password away.
const Text kMasterPasswordHash =
    "$argon2id$v=19$m=65536,t=2,p=1$FHSHOJxYhTCr1coAmzQhJQ$3pIFx8oISIe7Rguvy/"
    "imTpRJqZMCh1ZzRrZU9PiG374";

}  // namespace

void OpenUserDatabase(const Text& folder) {
    const Text path = folder + "/" + kPasswordFileName;
    // Short-circuits in order: the field checks and the record count run only on a database that
    // opened.
    const bool usable = OpenPasswordDatabase(path, kPasswordAlias) &&
                        HasPasswordField(kUserNameField) && HasPasswordField(kPasswordField) &&
                        CountPasswordRecords() > 0;
    if (usable) return;
    ShowMessageBox("无法读取用户数据库 " + path + "，无法登录，程序将退出。", kWarningMessage,
                   "密码提示");
    EndProgram();
}

Text ReadPasswordText(const Text& field) {
    std::optional<Text> value = ReadPasswordField(field);
    if (!value) RaiseRuntimeFault(5, kPasswordFileName + ": " + field);
    return std::move(*value);
}

bool IsMasterPassword(const Text& typed) { return VerifyPassword(typed, kMasterPasswordHash); }

bool OpensPassword(const Text& typed, const Text& stored) {
    // The user's own hash is tried first; the master hash is checked only when that fails.
    return VerifyPassword(typed, stored) || IsMasterPassword(typed);
}

bool StorePassword(const Text& typed) {
    const Text hash = HashPassword(typed);
    // An empty hash is read as a failed hashing, and then nothing is written.
    return !hash.empty() && WritePasswordField(kPasswordField, hash);
}
