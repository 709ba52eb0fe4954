#include "platform/data/password_hash.h"

#include <sodium.h>

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The number after "name=" in the hash's parameter list; 0 when it is missing.
unsigned long long HashParameter(std::string_view hash, std::string_view name) {
    const std::size_t at = hash.find(name);
    if (at == std::string_view::npos) return 0;
    const char* begin = hash.data() + at + name.size();
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(begin, hash.data() + hash.size(), value);
    return error == std::errc() && end != begin ? value : 0;
}

// A stored hash names its own costs; a damaged or hostile one must not make the verify run for
// minutes or take gigabytes.
bool HasBearableCosts(std::string_view hash) {
    const unsigned long long memoryKiB = HashParameter(hash, "$m=");
    const unsigned long long passes = HashParameter(hash, ",t=");
    return memoryKiB > 0 && memoryKiB <= 1024ULL * 1024 && passes > 0 && passes <= 64;
}

}  // namespace

Text HashPassword(const Text& password) {
    if (!SodiumReady()) return {};
    char hash[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return hash;
}

bool VerifyPassword(const Text& password, const Text& hash) {
    if (!SodiumReady()) return false;
    // The verifier reads a zero-terminated string of at most STRBYTES; anything longer or
    // holding a zero byte is not a hash we made.
    if (hash.size() >= crypto_pwhash_STRBYTES || hash.find('\0') != Text::npos) return false;
    if (!hash.starts_with(crypto_pwhash_argon2id_STRPREFIX) || !HasBearableCosts(hash))
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}
