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

// A stored hash names its own costs, and a verify pays them: a damaged or hostile hash must not
// freeze the login for minutes or take gigabytes. Up to four times our own memory and passes
// leaves room for a stronger setting later; one lane is all we ever make.
constexpr unsigned long long kMostMemoryKiB = 4 * (crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024);
constexpr unsigned long long kMostPasses = 4 * crypto_pwhash_OPSLIMIT_INTERACTIVE;

// Reads "<name><decimal>" at the front of rest and steps past it.
bool ReadCost(std::string_view& rest, std::string_view name, unsigned long long& value) {
    if (!rest.starts_with(name)) return false;
    rest.remove_prefix(name.size());
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end == rest.data()) return false;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return true;
}

// Our hashes read "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>".
bool HasBearableCosts(std::string_view hash) {
    std::string_view rest = hash.substr(std::strlen(crypto_pwhash_argon2id_STRPREFIX));
    unsigned long long version = 0, memoryKiB = 0, passes = 0, lanes = 0;
    return ReadCost(rest, "v=", version) && ReadCost(rest, "$m=", memoryKiB) &&
           ReadCost(rest, ",t=", passes) && ReadCost(rest, ",p=", lanes) && rest.starts_with('$') &&
           memoryKiB > 0 && memoryKiB <= kMostMemoryKiB && passes > 0 && passes <= kMostPasses &&
           lanes == 1;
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
