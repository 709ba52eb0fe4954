// The costs a stored password hash may ask of a verify. Each hash below is a true hash of "793",
// made once at its own costs, so a verify that ran it would succeed: only a refusal before
// computing gives false.
#include <gtest/gtest.h>

#include "platform/data/password_hash.h"

namespace {

const Text kPassword = "793";

TEST(PasswordCost, HashesUpToFourTimesOurCostsVerify) {
    const struct {
        const char* costs;
        Text hash;
    } cases[] = {
        {"our own", HashPassword(kPassword)},
        {"four times our passes",
         "$argon2id$v=19$m=65536,t=8,p=1$P2yBmSWmfwyG+H5CRhybkg$"
         "pz1Isft2Cp53622dVJTwuL+rEWnym+BrVKwXzGwyWeQ"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(VerifyPassword(kPassword, c.hash)) << c.costs;
        EXPECT_FALSE(VerifyPassword("794", c.hash)) << c.costs;
    }
}

TEST(PasswordCost, HashesAskingMoreAreRefusedWithoutComputing) {
    const struct {
        const char* costs;
        Text hash;
    } cases[] = {
        {"one pass too many",
         "$argon2id$v=19$m=65536,t=9,p=1$z3aLkpn4W2HDLcmeC2n+cw$"
         "MjSgItp2i+YWJkt2K3vYfM2i9FMctsayDORMapGzn9Q"},
        {"a MiB more memory than four times ours",
         "$argon2id$v=19$m=263168,t=2,p=1$VY3Ge/N7O+9GmiWLT5uWeQ$"
         "Y4TfbiZIp517/J/oSgeJRXriC2BVUG1mm8MpuTMh1s8"},
        {"a GiB and 64 passes",
         "$argon2id$v=19$m=1048576,t=64,p=1$bmCo1CD5ad0F5E4CoN24ug$"
         "ra23u9QdYW7XARdFALpusFB8/5z/Lg6wcN4//pkLfRU"},
        {"two lanes",
         "$argon2id$v=19$m=65536,t=8,p=2$P2yBmSWmfwyG+H5CRhybkg$"
         "pz1Isft2Cp53622dVJTwuL+rEWnym+BrVKwXzGwyWeQ"},
        {"costs in another order",
         "$argon2id$v=19$t=8,m=65536,p=1$P2yBmSWmfwyG+H5CRhybkg$"
         "pz1Isft2Cp53622dVJTwuL+rEWnym+BrVKwXzGwyWeQ"},
        {"no memory cost", "$argon2id$v=19$m=,t=2,p=1$P2yBmSWmfwyG+H5CRhybkg$x"},
        {"a memory cost that wraps around",
         "$argon2id$v=19$m=18446744073709617152,t=8,p=1$P2yBmSWmfwyG+H5CRhybkg$"
         "pz1Isft2Cp53622dVJTwuL+rEWnym+BrVKwXzGwyWeQ"},
    };
    for (const auto& c : cases) EXPECT_FALSE(VerifyPassword(kPassword, c.hash)) << c.costs;
}

}  // namespace
