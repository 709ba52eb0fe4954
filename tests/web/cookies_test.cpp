// Cookie merging into the normal form, and the two marker searches of the second request path.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "web/cookies.h"

namespace {

// MergeCookies rewrites both texts in place, so each case holds the inputs and the value each text
// must hold afterwards.
struct MergeCase {
    const char* name;
    Text oldCookies;
    Text newCookies;
    Text oldAfter;
    Text newAfter;
};

class CookieMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(CookieMerge, MergesIntoTheNormalForm) {
    const MergeCase& c = GetParam();
    Text oldCookies = c.oldCookies;
    Text newCookies = c.newCookies;
    // The returned text must equal the rewritten old text.
    const Text result = MergeCookies(oldCookies, newCookies);
    EXPECT_EQ(oldCookies, c.oldAfter);
    EXPECT_EQ(newCookies, c.newAfter);
    EXPECT_EQ(result, c.oldAfter);
}

// The normal form is "name=value;" pairs joined by "; " and ending in ";": merging "A=1; B=2;"
// into "A=0; C=3" replaces A where it stands, keeps C and appends B, giving "A=1; C=3; B=2;"; a
// value of "deleted" or an empty value drops the pair.
INSTANTIATE_TEST_SUITE_P(
    Cookies, CookieMerge,
    ::testing::Values(
        MergeCase{"BothEmpty", "", "", "", ""},
        MergeCase{"IntoNothing", "", "A=1; B=2; ", "A=1; B=2;", "A=1; B=2;"},
        MergeCase{"ReplacesAndAppends", "A=0; C=3", "A=1; B=2;", "A=1; C=3; B=2;", "A=1; B=2;"},
        MergeCase{"DeletedPairIsDropped", "A=0; C=3", "A=deleted;", "C=3;", "A=deleted;"},
        MergeCase{"EmptyValueIsDropped", "A=1; B=", "", "A=1;", ""},
        MergeCase{"SeparatorGetsItsBlank", "A=1;B=2", "", "A=1; B=2;", ""},
        // " B" (with its blank) is not found in an old text that begins with "B".
        MergeCase{"NameWithBlankIsAppendedAgain", "B=0; C=3", "A=1; B=2;", "B=0; C=3; A=1; B=2;",
                  "A=1; B=2;"},
        // "ID" is found inside "SID" first.
        MergeCase{"NameFoundInsideALongerName", "SID=5; ID=1", "ID=2;", "SID=2; ID=1;", "ID=2;"},
        MergeCase{"NewTextIsTrimmedAndEnded", " A=1 ", "  B=2  ", "A=1; B=2;", "B=2;"},
        MergeCase{"PieceWithoutEqualsIsSkipped", "A=1;", "secure; B=2", "A=1; B=2;",
                  "secure; B=2;"},
        MergeCase{"NameMatchesIgnoringCase", "sid=1;", "SID=2;", "SID=2;", "SID=2;"}),
    [](const auto& info) { return std::string(info.param.name); });

// pos is both the start of the search and, afterwards, where the result begins; altLeft is an
// optional second marker searched for after the first.
struct BetweenAtCase {
    const char* name;
    Text text;
    int pos;
    Text left;
    std::optional<Text> altLeft;
    bool noCase;
    bool includeLeft;
    Text expected;
    int posAfter;
};

class TextBetweenAt : public ::testing::TestWithParam<BetweenAtCase> {};

// The reported position counts from 1: in "a=1; sid=2;" the "sid" begins at index 5 and 6 comes
// back; with no match the result is empty and pos becomes -1.
TEST_P(TextBetweenAt, CutsAndReportsWhereItBegins) {
    const BetweenAtCase& c = GetParam();
    int pos = c.pos;
    EXPECT_EQ(GetTextBetweenAt(c.text, pos, c.left, c.altLeft, ";", c.noCase, c.includeLeft),
              c.expected);
    EXPECT_EQ(pos, c.posAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cookies, TextBetweenAt,
    ::testing::Values(
        BetweenAtCase{"IncludeLeft", "a=1; sid=2;", 0, "sid", std::nullopt, true, true, "sid=2", 6},
        BetweenAtCase{"AfterLeft", "a=1; sid=2;", 0, "sid", std::nullopt, true, false, "=2", 9},
        BetweenAtCase{"RunsToTheEnd", "a=1; sid=2", 0, "sid", std::nullopt, true, true, "sid=2", 6},
        BetweenAtCase{"LeftMissing", "a=1; sid=2;", 0, "uid", std::nullopt, true, true, "", -1},
        BetweenAtCase{"CaseRespected", "a=1; SID=2;", 0, "sid", std::nullopt, false, true, "", -1},
        BetweenAtCase{"CaseIgnored", "a=1; SID=2;", 0, "sid", std::nullopt, true, true, "SID=2", 6},
        BetweenAtCase{"SearchFromPos", "sid=1; sid=2;", 3, "sid", std::nullopt, true, true, "sid=2",
                      8},
        BetweenAtCase{"AltLeftIncluded", "a=1; sid=2; x=3;", 0, "sid", Text("="), true, true,
                      "sid=2", 6},
        BetweenAtCase{"AfterAltLeft", "a=1; sid=2; x=3;", 0, "sid", Text("="), true, false, "2",
                      10},
        BetweenAtCase{"AltLeftMissing", "a=1; sid=2;", 0, "sid", Text("#"), true, true, "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the last two arguments the search ignores case and keeps the left marker, as in the
// "CaseIgnored" case.
TEST(TextBetweenAt, DefaultsIgnoreCaseAndIncludeTheLeftMarker) {
    int pos = 0;
    EXPECT_EQ(GetTextBetweenAt("x=1; SID=2;", pos, "sid", std::nullopt, ";"), "SID=2");
    EXPECT_EQ(pos, 6);
}

struct NoCaseCase {
    const char* name;
    Text text;
    Text expected;
};

class TextBetweenNoCase : public ::testing::TestWithParam<NoCaseCase> {};

// The result excludes both markers, and with no ";" after the left marker it is empty, unlike
// GetTextBetweenAt, which then runs to the end.
TEST_P(TextBetweenNoCase, CutsStrictlyBetween) {
    EXPECT_EQ(GetTextBetweenNoCase(GetParam().text, "Set-Cookie:", ";"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cookies, TextBetweenNoCase,
    ::testing::Values(NoCaseCase{"SetCookieLine", "Set-Cookie: A=1; path=/", " A=1"},
                      NoCaseCase{"LowerCaseLine", "set-cookie: A=1; path=/", " A=1"},
                      NoCaseCase{"NoSemicolonAfterThePair", "Set-Cookie: A=1", ""},
                      NoCaseCase{"NoLeftMarker", "Cookie: A=1;", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextBetweenNoCase, StartPassesAnEarlierMarker) {
    // Starting at index 2 skips the "[" at index 0, so only "[b]" is found.
    EXPECT_EQ(GetTextBetweenNoCase("[a] [b]", "[", "]", 2), "b");
}

}  // namespace
