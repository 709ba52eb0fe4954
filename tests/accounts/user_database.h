#pragma once
// Password databases for tests: users with hashed passwords, or raw field values.

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>

#include <map>
#include <utility>
#include <vector>

#include "accounts/password_database.h"
#include "platform/data/password_hash.h"
#include "platform/data/password_store.h"
#include "platform/forms/qt_text.h"
#include "platform/testing/runtime_testing.h"

namespace test_users {

// Hashing is slow on purpose; a test run hashes each password once.
inline Text HashOf(const Text& password) {
    static std::map<Text, Text> hashes;
    auto found = hashes.find(password);
    if (found == hashes.end()) found = hashes.emplace(password, HashPassword(password)).first;
    return found->second;
}

using Users = std::vector<std::pair<Text, Text>>;  // name, password in clear

// Writes folder/Cipher.edb with the users in record order, passwords hashed.
inline void WriteUsers(const Text& folder, const Users& users) {
    std::vector<Texts> records;
    for (const auto& [name, password] : users) records.push_back({name, HashOf(password)});
    ASSERT_TRUE(CreatePasswordDatabase(folder + "/" + kPasswordFileName,
                                       {kUserNameField, kPasswordField}, records));
}

// The database holds these values as they are: clear passwords, or values that are no hash.
inline void WriteRawRecords(const Text& folder, const Texts& fields,
                            const std::vector<Texts>& records) {
    ASSERT_TRUE(CreatePasswordDatabase(folder + "/" + kPasswordFileName, fields, records));
}

// Picks a user from the login window's list as a user does: the pick closes the dropped list.
inline void PickUser(int index) {
    runtime_testing::SelectItem("LoginWindow", "组合框1", index);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != ToQString("LoginWindow")) continue;
        if (auto* list = window->findChild<QComboBox*>(ToQString("组合框1"))) list->hidePopup();
    }
}

// Logs in as the user of list entry index with password.
inline void LogIn(int index, const Text& password) {
    PickUser(index);
    runtime_testing::TypeText("LoginWindow", "用户密码", password);
    runtime_testing::Click("LoginWindow", "确定");
}

}  // namespace test_users
