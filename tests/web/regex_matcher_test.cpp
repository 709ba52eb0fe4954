// The matcher the lookups cut pages with: reads by number from 1, quiet failures, options, the
// COM pairing, and the table patterns the lookups run.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/net/com.h"
#include "web/regex_matcher.h"

namespace {

// Two lazy groups per row, so each table row is one match and its two cells are groups 1 and 2.
const Text kRowPattern = "<tr><td>(.*?)</td><td>(.*?)</td></tr>";
// Three rows on lines of their own, joined by CRLF, so kRowPattern gives three matches here.
const Text kThreeRows =
    "<table>\r\n"
    "<tr><td>甲</td><td>一</td></tr>\r\n"
    "<tr><td>乙</td><td>二</td></tr>\r\n"
    "<tr><td>丙</td><td>三</td></tr>\r\n"
    "</table>";

// A fresh matcher answers every read with zero or an empty text instead of failing.
TEST(RegexMatcher, ReadsNothingBeforeAnyPattern) {
    const RegexMatcher matcher;
    EXPECT_EQ(matcher.MatchCount(), 0);
    EXPECT_EQ(matcher.SubMatchText(1, 1), "");
    EXPECT_EQ(matcher.MatchText(1), "");
    EXPECT_EQ(matcher.SubMatchCount(), 0);
    EXPECT_EQ(matcher.GetPattern(), "");
    EXPECT_EQ(matcher.ReplaceMatches("x"), "");
}

TEST(RegexMatcher, ReadsEveryRowAndGroupByNumberFromOne) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.ApplyPattern(kRowPattern, kThreeRows));
    ASSERT_EQ(matcher.MatchCount(), 3);
    EXPECT_EQ(matcher.SubMatchCount(), 2);
    EXPECT_EQ(matcher.SubMatchText(1, 1), "甲");
    EXPECT_EQ(matcher.SubMatchText(3, 1), "丙");
    EXPECT_EQ(matcher.SubMatchText(3, 2), "三");
    EXPECT_EQ(matcher.MatchText(2), "<tr><td>乙</td><td>二</td></tr>");
    EXPECT_EQ(matcher.GetPattern(), kRowPattern);
}

TEST(RegexMatcher, IndexesOutsideTheMatchesGiveEmptyTexts) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.ApplyPattern(kRowPattern, kThreeRows));
    // Match numbers run 1 to 3 and group numbers 1 to 2 here. Zero, negatives, one past the end
    // and the int extremes are all out of range, and each must give "".
    const std::vector<std::pair<int, int>> outside = {
        {4, 1}, {0, 1}, {-1, 1}, {INT_MIN, 1}, {INT_MAX, 1},
        {1, 3}, {1, 0}, {1, -1}, {1, INT_MIN}, {1, INT_MAX},
    };
    for (const auto& [match, group] : outside) {
        // Starts at 0 so the check can tell that the call wrote -2 rather than leaving the
        // variable alone.
        int bytePos = 0;
        EXPECT_EQ(matcher.SubMatchText(match, group, &bytePos), "") << match << ", " << group;
        EXPECT_EQ(bytePos, -2) << match << ", " << group;
    }
    for (int match : {0, -1, 4, INT_MIN}) EXPECT_EQ(matcher.MatchText(match), "") << match;
}

struct OptionCase {
    const char* name;
    Text pattern;
    Text subject;
    bool caseSensitive;
    bool multiline;
    bool global;
    int expectedCount;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class RegexMatcherOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(RegexMatcherOptions, GiveTheExpectedMatchCount) {
    const OptionCase& c = GetParam();
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.ApplyPattern(c.pattern, c.subject, c.caseSensitive, c.multiline, c.global));
    EXPECT_EQ(matcher.MatchCount(), c.expectedCount);
}

// The counts go by the flags. With caseSensitive false, "<td>" finds "<TD>" once, and with it true
// not at all. With multiline true, "^<tr>" finds all three row starts of kThreeRows, and with it
// false none. With global true, "<tr>" gives 3 matches, and with it false 1.
INSTANTIATE_TEST_SUITE_P(
    RegexMatcher, RegexMatcherOptions,
    testing::Values(
        OptionCase{"CaseRespectedByDefault", "<td>(.*?)</td>", "<TD>甲</TD>", false, true, true, 1},
        OptionCase{"CaseIgnoredWhenSensitive", "<td>(.*?)</td>", "<TD>甲</TD>", true, true, true,
                   0},
        OptionCase{"LineStartsMissedByDefault", "^<tr>", kThreeRows, false, true, true, 3},
        OptionCase{"LineStartsMatchedWithoutMultiline", "^<tr>", kThreeRows, false, false, true, 0},
        OptionCase{"FirstMatchOnlyByDefault", "<tr>", kThreeRows, false, true, true, 3},
        OptionCase{"EveryMatchWithoutGlobal", "<tr>", kThreeRows, false, true, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegexMatcher, LazyGroupTakesTheShortestTextAndStaysOnItsLine) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.ApplyPattern("<b>(.*?)</b>", "<b>甲</b><b>乙</b>"));
    ASSERT_EQ(matcher.MatchCount(), 2);
    EXPECT_EQ(matcher.SubMatchText(1, 1), "甲");
    EXPECT_EQ(matcher.SubMatchText(2, 1), "乙");

    // "." does not step over a line break, so with "\n" or "\r\n" before the closing tag the lazy
    // group never reaches it and the pattern gives no match.
    for (const Text page : {"<b>甲\n</b>", "<b>甲\r\n</b>"}) {
        ASSERT_TRUE(matcher.ApplyPattern("<b>(.*?)</b>", page));
        EXPECT_EQ(matcher.MatchCount(), 0);
    }
}

TEST(RegexMatcher, InvalidPatternFailsQuietlyAndLeavesTheMatcherUsable) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.ApplyPattern(kRowPattern, kThreeRows));

    // The unbalanced parenthesis makes ApplyPattern return false. The three earlier matches are
    // dropped as well, so every read comes back empty until a valid pattern is applied.
    EXPECT_FALSE(matcher.ApplyPattern("<td>(.*?</td>", kThreeRows));
    EXPECT_EQ(matcher.MatchCount(), 0);
    EXPECT_EQ(matcher.SubMatchText(1, 1), "");
    EXPECT_EQ(matcher.SubMatchCount(), 0);
    EXPECT_EQ(matcher.ReplaceMatches("x"), "");

    EXPECT_TRUE(matcher.ApplyPattern(kRowPattern, kThreeRows));
    EXPECT_EQ(matcher.MatchCount(), 3);
}

TEST(RegexMatcher, SecondPatternReplacesTheFirstsMatches) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.ApplyPattern(kRowPattern, kThreeRows));
    // Applying a pattern discards the previous results. Only the new single match and single group
    // can be read, so match 2 and group 2 give "".
    ASSERT_TRUE(matcher.ApplyPattern("<td>(乙)</td>", kThreeRows));
    EXPECT_EQ(matcher.MatchCount(), 1);
    EXPECT_EQ(matcher.SubMatchText(1, 1), "乙");
    EXPECT_EQ(matcher.SubMatchText(2, 1), "");
    EXPECT_EQ(matcher.SubMatchText(1, 2), "");
}

TEST(RegexMatcher, SixteenRowTableGivesThirtyTwoGroups) {
    Text pattern;
    Text page = "<table>\r\n";
    for (int r = 1; r <= 16; ++r) {
        // Only the first row carries a blank before ">", and the pattern and the page both have it
        // there, so the one match spans all sixteen rows.
        const Text blank = r == 1 ? " " : "";
        if (r > 1) pattern += "\r\n";
        pattern +=
            "<tr><td class=\"lefttd\"" + blank + ">(.*?)</td><td class=\"righttd\">(.*?)</td></tr>";
        page += "<tr><td class=\"lefttd\"" + blank + ">项" + std::to_string(r) +
                "</td><td class=\"righttd\">值" + std::to_string(r) + "</td></tr>\r\n";
    }
    // Each row pattern is 68 characters, so 16 × 68, plus the one blank, plus 15 CRLF joins of 2
    // gives 1119. This confirms that the pattern was built as intended.
    ASSERT_EQ(pattern.size(), 1119u);

    RegexMatcher matcher;
    ASSERT_TRUE(matcher.ApplyPattern(pattern, page));
    ASSERT_EQ(matcher.MatchCount(), 1);
    // Groups come in pairs per row, so row 16's cells are groups 31 and 32, and group 33 is out of
    // range.
    ASSERT_EQ(matcher.SubMatchCount(), 32);
    EXPECT_EQ(matcher.SubMatchText(1, 1), "项1");
    EXPECT_EQ(matcher.SubMatchText(1, 31), "项16");
    EXPECT_EQ(matcher.SubMatchText(1, 32), "值16");
    EXPECT_EQ(matcher.SubMatchText(1, 33), "");
}

TEST(RegexMatcher, OfficeRowsOfAGbkPage) {
    // "[\s|\S]*?" lazily crosses line breaks to reach the next marker. Each "(.*)" is greedy but
    // stops at the line end, so it runs to the last closing tag on that line. "</div>*" lets any
    // number of ">" follow "</div", which the doubled ">" in the second data row needs.
    const Text officeRow = R"re(absmiddle">[\s|\S]*?(.*)</td>)re"
                           R"re([\s|\S]*?center">(.*)</div>*)re"
                           R"re([\s|\S]*?center">(.*)</div>*)re"
                           R"re([\s|\S]*?center">(.*)</div>)re";
    // The four pieces are 29 + 28 + 28 + 27 characters; only the last lacks the trailing "*".
    ASSERT_EQ(officeRow.size(), 112u);
    const Text page =
        "<html><head><title>查询结果</title></head><body><table>\r\n"
        "<tr><td><img src=\"dot.gif\" align=\"absmiddle\">地点</td>\r\n"
        "<td><div align=\"center\">物流</div></td>\r\n"
        "<td><div align=\"center\">电话</div></td>\r\n"
        "<td><div align=\"center\">位置</div></td></tr>\r\n"
        "<tr><td><img src=\"dot.gif\" align=\"absmiddle\">北京朝阳</td>\r\n"
        "<td><DIV ALIGN=\"CENTER\">顺达物流</DIV>></td>\r\n"
        "<td><div align=\"center\">010-12345678</div></td>\r\n"
        "<td><div align=\"center\">朝阳路88号（东门）</div></td></tr>\r\n"
        "<tr><td><img src=\"dot.gif\" align=\"absmiddle\">\r\n"
        "上海</td><td>浦东</td>\r\n"
        "<td><div align=\"center\"><b>安达</b></div></td>\r\n"
        "<td><div align=\"center\"></div></td>\r\n"
        "<td><div align=\"center\">浦东大道1号</div></td></tr>\r\n"
        "</table></body></html>";

    RegexMatcher matcher;
    // Applied with the default options, yet the second data row's upper-case DIV ALIGN="CENTER" is
    // matched, so those defaults ignore case.
    ASSERT_TRUE(matcher.ApplyPattern(officeRow, page));
    ASSERT_EQ(matcher.MatchCount(), 3);
    const std::vector<Texts> rows = {
        {"地点", "物流", "电话", "位置"},
        {"北京朝阳", "顺达物流", "010-12345678", "朝阳路88号（东门）"},
        // No </td> after the marker on its line: the group starts on the next line and runs
        // to that line's last </td>.
        {"上海</td><td>浦东", "<b>安达</b>", "", "浦东大道1号"},
    };
    for (int m = 1; m <= 3; ++m) {
        for (int g = 1; g <= 4; ++g) {
            EXPECT_EQ(matcher.SubMatchText(m, g), rows[m - 1][g - 1]) << m << ", " << g;
        }
    }
}

TEST(RegexMatcher, BytePositionIsWhereTheTextItselfBegins) {
    // Equal texts come earlier than the ones read, past multi-byte characters: a search from the
    // character index would stop on those.
    const Text page = "中文<td>0</td><td>0</td>";
    RegexMatcher matcher;
    // The first alternative takes both cells as match 1. The trailing "0" can then only be matched
    // by "(x)?(0)", so it becomes match 2 with "(x)" left out.
    ASSERT_TRUE(matcher.ApplyPattern("<td>(.*?)</td><td>(.*?)</td>|(x)?(0)", page + "0"));

    int bytePos = 0;
    EXPECT_EQ(matcher.SubMatchText(1, 1, &bytePos), "0");
    // bytePos counts bytes from zero. With 中文 as four bytes, the first "0" follows 4 + 4 bytes and
    // lands at 8. The second is at 8 + 1 + 5 + 4 = 18, and the trailing one at 18 + 1 + 5 = 24.
    EXPECT_EQ(bytePos, 8);
    EXPECT_EQ(matcher.SubMatchText(1, 2, &bytePos), "0");
    EXPECT_EQ(bytePos, 18);
    EXPECT_EQ(matcher.MatchText(2, &bytePos), "0");
    EXPECT_EQ(bytePos, 24);
    EXPECT_EQ(matcher.SubMatchText(2, 3, &bytePos), "");  // took no part
    // A group that took no part reads as "" and gets the same -2 as an index out of range.
    EXPECT_EQ(bytePos, -2);
    EXPECT_EQ(matcher.SubMatchText(2, 4, &bytePos), "0");
    EXPECT_EQ(bytePos, 24);
}

TEST(RegexMatcher, ReplacesTheMatchesInTheSavedSubject) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.ApplyPattern("<td>(.*?)</td>", "<td>甲</td>和<TD>乙</TD>"));
    // "$1" puts each first group in place of its whole match, and the upper-case "<TD>" pair is
    // replaced too. With the default replacement the matches are simply removed, leaving only the
    // text between them.
    EXPECT_EQ(matcher.ReplaceMatches("[$1]"), "[甲]和[乙]");
    EXPECT_EQ(matcher.ReplaceMatches(), "和");
}

TEST(RegexMatcher, CloneKeepsItsMatchesWhenTheOriginalMovesOn) {
    RegexMatcher original;
    ASSERT_TRUE(original.ApplyPattern(kRowPattern, kThreeRows));
    // The clone carries its own pattern, matches and subject, so re-applying or destroying the
    // original leaves them readable. Replacing with "-" turns each row into "-" and keeps the
    // CRLFs and the table tags.
    const std::unique_ptr<RegexMatcher> clone = original.Clone();

    ASSERT_TRUE(original.ApplyPattern("<td>(乙)</td>", kThreeRows));
    original.Destroy();

    EXPECT_EQ(clone->MatchCount(), 3);
    EXPECT_EQ(clone->SubMatchText(3, 2), "三");
    EXPECT_EQ(clone->GetPattern(), kRowPattern);
    EXPECT_EQ(clone->ReplaceMatches("-"), "<table>\r\n-\r\n-\r\n-\r\n</table>");
}

TEST(RegexMatcher, EveryMatcherInitialisesComOnceAndGivesItBackOnce) {
    // The COM counters only grow, so the test works on differences from their values at the start.
    const int initialised = ComInitializeCount();
    const int uninitialised = ComUninitializeCount();
    auto initialisations = [&] { return ComInitializeCount() - initialised; };
    auto uninitialisations = [&] { return ComUninitializeCount() - uninitialised; };

    auto destroyedThenFreed = std::make_unique<RegexMatcher>();
    EXPECT_EQ(initialisations(), 1);
    destroyedThenFreed->ApplyPattern(kRowPattern, kThreeRows);
    // Destroy gives COM back once and clears the matcher. A second Destroy, or the destructor
    // after it, does not give COM back again.
    destroyedThenFreed->Destroy();
    EXPECT_EQ(uninitialisations(), 1);
    EXPECT_EQ(destroyedThenFreed->MatchCount(), 0);
    EXPECT_EQ(destroyedThenFreed->GetPattern(), "");
    destroyedThenFreed->Destroy();
    destroyedThenFreed.reset();
    EXPECT_EQ(uninitialisations(), 1);

    {
        const RegexMatcher onlyFreed;
        const std::unique_ptr<RegexMatcher> clone = onlyFreed.Clone();
        // Constructing a matcher and cloning one each initialise COM, so these two bring the count
        // from 1 to 3.
        EXPECT_EQ(initialisations(), 3);
    }
    EXPECT_EQ(initialisations(), 3);
    // Neither of these was destroyed by hand, so their destructors give COM back, bringing that
    // total to 3 as well.
    EXPECT_EQ(uninitialisations(), 3);
}

}  // namespace
