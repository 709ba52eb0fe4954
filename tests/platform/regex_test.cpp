// The regular-expression engine: its dialect, positions in UTF-16 units, global runs, the
// replacement forms, and the budget that stops a runaway pattern.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/text/regex.h"

namespace {

// Flags that Expression applies; global is on unless a case turns it off, so most cases collect
// every match.
struct Options {
    bool global = true;
    bool ignoreCase = false;
    bool multiline = false;
};

// Each call builds a new object from the pattern and flags, so one case's flags never carry over
// to another.
RegExpObject Expression(const Text& pattern, Options options = {}) {
    RegExpObject regExp;
    regExp.SetPattern(pattern);
    regExp.SetGlobal(options.global);
    regExp.SetIgnoreCase(options.ignoreCase);
    regExp.SetMultiline(options.multiline);
    return regExp;
}

Texts Values(const MatchCollection& matches) {
    Texts values;
    for (int i = 0; i < matches.Count(); ++i) values.push_back(matches.Item(i)->Value);
    return values;
}

std::vector<int> FirstIndexes(const MatchCollection& matches) {
    std::vector<int> indexes;
    for (int i = 0; i < matches.Count(); ++i) indexes.push_back(matches.Item(i)->FirstIndex);
    return indexes;
}

// The expected list holds every match's Value in order, and an empty list means the run found no
// match at all.
struct DialectCase {
    const char* name;
    Text pattern;
    Text subject;
    Options options;
    Texts expected;
};

// gtest prints a failing parameter through this overload, so only the case name is shown instead
// of the Text fields.
void PrintTo(const DialectCase& c, std::ostream* os) { *os << c.name; }

class Dialect : public testing::TestWithParam<DialectCase> {};

TEST_P(Dialect, FindsExactlyTheExpectedMatches) {
    const DialectCase& c = GetParam();
    // Execute gives null only for a failure; a run without matches gives an empty collection, so
    // the null check comes before the comparison.
    const auto matches = Expression(c.pattern, c.options).Execute(c.subject);
    ASSERT_NE(matches, nullptr);
    EXPECT_EQ(Values(*matches), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Regex, Dialect,
    testing::Values(
        DialectCase{"DotMatchingLineFeed", "a.c", "a\nc", {}, {}},
        DialectCase{"DotNotMatchingCarriageReturn", "a.c", "a\rc", {}, {"a\rc"}},
        DialectCase{
            "LazyRepeatCrossingLineFeed", "<b>.*?</b>", "<b>x\r\n</b><b>y</b>", {}, {"<b>y</b>"}},
        DialectCase{"CrLfInPatternMatchingLoneLineFeed",
                    "<td>(.*?)</td>\r\n<td>(.*?)</td>",
                    "<td>1</td>\r\n<td>2</td><td>3</td>\n<td>4</td>",
                    {},
                    {"<td>1</td>\r\n<td>2</td>"}},
        DialectCase{"AnyCharacterClassStoppingAtLineBreaks",
                    "a[\\s|\\S]*?b",
                    "a\r\n|\r\nb",
                    {},
                    {"a\r\n|\r\nb"}},
        DialectCase{"RepeatedClosingAngleRequired",
                    "</div>*x",
                    "</div>>>x</divx",
                    {},
                    {"</div>>>x", "</divx"}},
        DialectCase{"CaretMatchingLineStartsWithoutMultiline", "^b", "a\nb", {}, {}},
        DialectCase{"CaretMissingLineStartsInMultiline",
                    "^b.",
                    "b1\nb2\r\nb3",
                    {.multiline = true},
                    {"b1", "b2", "b3"}},
        DialectCase{"DollarMissingLineEndsInMultiline",
                    "\\d$",
                    "1\n2\n3",
                    {.multiline = true},
                    {"1", "2", "3"}},
        DialectCase{"CarriageReturnTakenForLineEnd", "a.$", "a\r\nb", {.multiline = true}, {"a\r"}},
        DialectCase{"CaseIgnoredUnasked", "abc", "ABC abc", {}, {"abc"}},
        DialectCase{"CaseKeptWhenIgnoring", "abc", "ABC abc", {.ignoreCase = true}, {"ABC", "abc"}},
        DialectCase{"NonAsciiCaseKeptWhenIgnoring", "été", "ÉTÉ", {.ignoreCase = true}, {"ÉTÉ"}},
        DialectCase{"AllMatchesWhenNotGlobal", "\\d", "1 2 3", {.global = false}, {"1"}},
        DialectCase{"UnicodeEscapeRefused", "\\u4E2D\\x41", "中A", {}, {"中A"}},
        DialectCase{"BackReferenceToUnsetGroupFailing", "(a)?b\\1", "b", {}, {"b"}},
        DialectCase{"EmptyPatternMissingTheEnd", "", "ab", {}, {"", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Regex, FirstIndexCountsUtf16UnitsOfTheSubject) {
    // 中 and 甲 are one unit each, 😀 lies beyond the BMP and takes two.
    const Text subject = "中<b>甲</b>😀<b>乙x</b>";
    const auto matches = Expression("<b>(.*?)</b>").Execute(subject);
    ASSERT_NE(matches, nullptr);
    ASSERT_EQ(matches->Count(), 2);

    const Match& first = *matches->Item(0);
    EXPECT_EQ(first.Value, "<b>甲</b>");
    // The group's index counts from the subject's start, not the match's: 4 is the match's 1 plus
    // the 3 units of <b>.
    EXPECT_EQ(first.FirstIndex, 1);
    EXPECT_EQ(first.SubMatches.Item(0)->FirstIndex, 4);

    const Match& second = *matches->Item(1);
    EXPECT_EQ(second.Value, "<b>乙x</b>");
    // 11 is 1 for 中, 3 for <b>, 1 for 甲, 4 for </b> and 2 for 😀; the group starts 3 units later,
    // at 14.
    EXPECT_EQ(second.FirstIndex, 11);
    EXPECT_EQ(second.SubMatches.Item(0)->Value, "乙x");
    EXPECT_EQ(second.SubMatches.Item(0)->FirstIndex, 14);
}

// After an empty match the scan moves one character on: the empty match at 0 before 中 moves to 1,
// where x matches; the empty match at 2 before 😀 moves by its two units to 4, the end, which gets
// its own empty match.
TEST(Regex, EmptyMatchesAdvanceOneCharacterNeverInsideOne) {
    const auto matches = Expression("x*").Execute("中x😀");
    ASSERT_NE(matches, nullptr);
    EXPECT_EQ(Values(*matches), (Texts{"", "x", "", ""}));
    EXPECT_EQ(FirstIndexes(*matches), (std::vector<int>{0, 1, 2, 4}));
}

// Only the second alternative took part, yet both groups are listed; the unset one reads as not
// Matched, with an empty Value and FirstIndex -1.
TEST(Regex, GroupThatTookNoPartIsEmptyAndUnset) {
    const auto matches = Expression("(a)|(b)").Execute("b");
    ASSERT_NE(matches, nullptr);
    ASSERT_EQ(matches->Count(), 1);
    const SubMatchCollection& groups = matches->Item(0)->SubMatches;
    ASSERT_EQ(groups.Count(), 2);
    EXPECT_FALSE(groups.Item(0)->Matched);
    EXPECT_EQ(groups.Item(0)->Value, "");
    EXPECT_EQ(groups.Item(0)->FirstIndex, -1);
    EXPECT_TRUE(groups.Item(1)->Matched);
    EXPECT_EQ(groups.Item(1)->Value, "b");
}

TEST(Regex, ItemsOutsideTheCollectionsAreNull) {
    const auto matches = Expression("(a)").Execute("aa");
    ASSERT_NE(matches, nullptr);
    // With two matches of one group each, -1 and 2 fall outside the matches, and -2 and 1 fall
    // outside the groups.
    for (int index : {-1, 2}) {
        EXPECT_EQ(matches->Item(index), nullptr) << index;
        EXPECT_EQ(matches->Item(0)->SubMatches.Item(index - 1), nullptr) << index;
    }
}

TEST(Regex, NothingMatchedGivesAnEmptyCollectionNotAFailure) {
    // A run that finds nothing gives a non-null, empty collection; null is kept for failures such
    // as an invalid pattern or an exhausted budget.
    const auto matches = Expression("z").Execute("abc");
    ASSERT_NE(matches, nullptr);
    EXPECT_EQ(matches->Count(), 0);
}

TEST(Regex, InvalidPatternsFail) {
    // Each pattern must be refused by both entry points: an unclosed group, reversed bounds, a
    // reversed range, a trailing backslash and a lookbehind of varying length.
    for (const Text pattern : {"(", "a{2,1}", "[z-a]", "\\", "(?<=a+)b"}) {
        const RegExpObject regExp = Expression(pattern);
        EXPECT_EQ(regExp.Execute("ab"), nullptr) << pattern;
        EXPECT_EQ(regExp.Replace("ab", "x"), std::nullopt) << pattern;
    }
}

TEST(Regex, RunawayBacktrackingFailsQuicklyInsteadOfHanging) {
    Text sentence;
    // Forty words and a final ! that $ never accepts make the nested repeat try every split of the
    // words; the engine must give up with a null result, not an empty collection.
    for (int i = 0; i < 40; ++i) sentence += "word ";
    sentence += "!";
    // Without the engine's limits this runs for days: the test's own time limit catches a hang.
    EXPECT_EQ(Expression("^(\\w+\\s?)*$").Execute(sentence), nullptr);
}

TEST(Regex, TablePatternsRunOverAMegabytePage) {
    const Text row =
        "<tr><td><img src=\"dot.gif\" align=\"absmiddle\">北京朝阳</td>\r\n"
        "<td><div align=\"center\">顺达物流</div></td>\r\n"
        "<td><div align=\"center\">010-12345678</div></td>\r\n"
        "<td><div align=\"center\">朝阳路88号</div></td></tr>\r\n";
    Text page;
    int rows = 0;
    // rows counts the copies appended until the page first reaches a mebibyte; every run below
    // must find a number of matches tied to it.
    for (; page.size() < 1024 * 1024; ++rows) page += row;
    // The page ends in a marker without cells, so the last attempt skips lazily to the end.
    page += "<img align=\"absmiddle\">尾</td>\r\n" + Text(20000, ' ');

    // Each lazy [\s|\S]*? skips across lines to the next anchor, and each greedy (.*) cannot pass
    // a line feed, so it backs off only to the last closing tag on its own line; </div>* asks for
    // </div followed by any number of >.
    const Text officeRow = R"re(absmiddle">[\s|\S]*?(.*)</td>)re"
                           R"re([\s|\S]*?center">(.*)</div>*)re"
                           R"re([\s|\S]*?center">(.*)</div>*)re"
                           R"re([\s|\S]*?center">(.*)</div>)re";
    const auto matches =
        Expression(officeRow, {.ignoreCase = true, .multiline = true}).Execute(page);
    ASSERT_NE(matches, nullptr);
    // The trailing marker has an absmiddle anchor but no center cells after it, so it adds no
    // match; its attempt skips lazily to the page's end before failing.
    ASSERT_EQ(matches->Count(), rows);
    const Match& last = *matches->Item(rows - 1);
    EXPECT_EQ(last.SubMatches.Item(0)->Value, "北京朝阳");
    EXPECT_EQ(last.SubMatches.Item(3)->Value, "朝阳路88号");

    const Text lazyCells = "<td>(.*?)</td>\r\n<td><div align=\"center\">(.*?)</div></td>";
    const auto cells = Expression(lazyCells, {.ignoreCase = true, .multiline = true}).Execute(page);
    ASSERT_NE(cells, nullptr);
    // The lazy pattern pairs cells, taking the name cell with the company cell and then the phone
    // cell with the address cell, because the first (.*?) may take the <div> markup inside a cell;
    // that makes two matches per row.
    EXPECT_EQ(cells->Count(), 2 * rows);
}

struct ReplaceCase {
    const char* name;
    Text pattern;
    Text subject;
    Text replacement;
    Options options;
    Text expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class Replacing : public testing::TestWithParam<ReplaceCase> {};

TEST_P(Replacing, GivesTheExpectedText) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(Expression(c.pattern, c.options).Replace(c.subject, c.replacement), c.expected);
}

// $1 and $2 insert groups and $& inserts the whole match; global off replaces only the first
// match; $$ gives one dollar; $` and $' insert the text before and after the match. With one
// group, $2, $0 and a lone trailing $ stay literal, and $10 is $1 followed by 0. An unset group
// inserts nothing, the empty matches in 中a fall at 0, 1 and 2 and never inside a character, and
// with no match the subject comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Regex, Replacing,
    testing::Values(
        ReplaceCase{"GroupReferencesIgnored", "(\\w+)@(\\w+)", "a@b c@d", "$2@$1", {}, "b@a d@c"},
        ReplaceCase{"WholeMatchFormIgnored", "甲", "甲乙甲", "$&$&", {}, "甲甲乙甲甲"},
        ReplaceCase{
            "EveryMatchReplacedWhenNotGlobal", "甲", "甲乙甲", "丙", {.global = false}, "丙乙甲"},
        ReplaceCase{"DoubleDollarKept", "b", "abc", "$$", {}, "a$c"},
        ReplaceCase{"TextsBeforeAndAfterIgnored", "b", "abc", "[$`|$']", {}, "a[a|c]c"},
        ReplaceCase{"UnknownGroupDropped", "(b)", "abc", "$2$0$", {}, "a$2$0$c"},
        ReplaceCase{"MissingTwoDigitGroupDropped", "(b)", "abc", "$10", {}, "ab0c"},
        ReplaceCase{"UnsetGroupFailing", "(x)?b", "abc", "[$1]", {}, "a[]c"},
        ReplaceCase{"EmptyMatchesStuckOrSplittingCharacters", "x*", "中a", "-", {}, "-中-a-"},
        ReplaceCase{"SubjectLostWhenNothingMatched", "z", "中a", "-", {}, "中a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each thread builds its own object and runs it 200 times. counts[t] is written only by thread t
// and read after every join, so each entry tells how many runs found all three cells, the
// surrogate pair included.
TEST(Regex, SeparateObjectsRunOnSeparateThreads) {
    const Text page = "<td>甲</td><td>乙</td><td>😀</td>";
    std::vector<int> counts(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < counts.size(); ++t) {
        threads.emplace_back([&, t] {
            const RegExpObject regExp = Expression("<td>(.*?)</td>");
            for (int i = 0; i < 200; ++i) {
                const auto matches = regExp.Execute(page);
                if (matches && matches->Count() == 3 &&
                    matches->Item(2)->SubMatches.Item(0)->Value == "😀") {
                    ++counts[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counts, std::vector<int>(4, 200));
}

}  // namespace
