#include "accounts/password_database.h"
#include "platform/data/password_hash.h"
#include "platform/data/password_store.h"
#include "platform/files/files.h"
#include "tools/data_files.h"

bool MakePasswordFile(const Text& folder) {
    const Text path = folder + "/" + kPasswordFileName;
    if (FileExists(path)) return true;
    // The super user alone, with the initial password that the login title hints at.
    const Text hash = HashPassword(kInitialPassword);
    if (hash.empty()) return false;
    return CreatePasswordDatabase(path, {kUserNameField, kPasswordField},
                                  {{kSuperUserName, hash}}) ||
           FileExists(path);
}
