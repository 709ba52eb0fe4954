#pragma once
// Password databases for tests: users with hashed passwords, or raw field values.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "accounts/password_database.h"
#include "platform/data/password_hash.h"
#include "platform/data/password_store.h"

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

}  // namespace test_users
