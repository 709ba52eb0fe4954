#pragma once
// The program's use of the password database Cipher.edb: its alias, its fields, and the
// passwords that open it.

#include "platform/text/text.h"

inline const Text kPasswordAlias = "mima";
inline const Text kPasswordFileName = "Cipher.edb";
inline const Text kUserNameField = "用户名";
inline const Text kPasswordField = "密码";
inline const Text kSuperUserName = "超级用户";
inline const Text kInitialPassword = "793";

// Opens folder's Cipher.edb under the alias. A file that is missing, unreadable, empty of records
// or without the two fields lets nobody log in: a message names it and the program ends.
void OpenUserDatabase(const Text& folder);
// The current record's field; a value that is not a text is the runtime's fault report (code 5).
Text ReadPasswordText(const Text& field);
// Whether typed is the one password that opens every user's record.
bool IsMasterPassword(const Text& typed);
// Whether typed opens the stored password (a hash): the user's own or the master password.
bool OpensPassword(const Text& typed, const Text& stored);
// Writes a fresh hash of typed into the current record's password; false when it was not stored.
bool StorePassword(const Text& typed);
