#pragma once
// Password hashes: Argon2id in libsodium's self-describing string form. A typed password is
// taken exactly as typed, as the bytes of its program text.

#include "platform/text/text.h"

// A new hash of password with a fresh salt; the empty text when hashing fails (out of memory).
Text HashPassword(const Text& password);
// Whether password is the one that hash was made from. A hash that is not one of ours (a clear
// password, an empty or cut text) never verifies.
bool VerifyPassword(const Text& password, const Text& hash);
