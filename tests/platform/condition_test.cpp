/*
 * Checks TranslateCondition, which turns a condition text over a fixed list of field names into
 * SQL with one "?" per literal, plus the literals as bound values, or returns an empty optional
 * for text outside the grammar. A parameterised table pins the exact SQL and values for accepted
 * texts and checks refusal for the rest. A second table checks the everyRecordButBlobs flag.
 * Further tests cover Chinese field names and date literals, and random texts built from grammar
 * pieces that must never crash and must keep every literal out of the SQL.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/data/condition.h"

namespace {

// These are the only names a condition may use, so "nom" in the cases is refused because it is not
// here.
const Texts kFields = {"客户名称", "客户地址", "日期", "name"};

struct GrammarCase {
    // Printed with any failed expectation to name the case.
    const char* fault;
    Text condition;
    const char* sql;  // nullptr: outside the grammar
    // Bound values in the order of their placeholders; empty for refused cases.
    std::vector<std::string> values;
};

class ConditionGrammar : public ::testing::TestWithParam<GrammarCase> {};

// A null sql only asks for refusal; otherwise the ASSERT stops the case before an empty optional
// is dereferenced.
TEST_P(ConditionGrammar, TranslatesOrRefuses) {
    const GrammarCase& c = GetParam();
    const auto translated = TranslateCondition(c.condition, kFields);
    if (!c.sql) {
        EXPECT_FALSE(translated.has_value()) << c.fault;
        return;
    }
    ASSERT_TRUE(translated.has_value()) << c.fault;
    EXPECT_EQ(translated->sql, c.sql) << c.fault;
    EXPECT_EQ(translated->values, c.values) << c.fault;
}

// Field names are UTF-8 in the expected SQL, values are bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionGrammar,
    ::testing::Values(
        GrammarCase{"plain equality", "name='abc'", "(\"name\" = ?)", {"abc"}},
        GrammarCase{"empty literal also matches a missing value",
                    "name=''",
                    "(\"name\" = ? OR \"name\" IS NULL)",
                    {""}},
        GrammarCase{"doubled quote is one quote", "name='O''Brien'", "(\"name\" = ?)", {"O'Brien"}},
        GrammarCase{"quote-or injection stays a value",
                    "name='x'' or ''1''=''1'",
                    "(\"name\" = ?)",
                    {"x' or '1'='1"}},
        GrammarCase{
            "date literal unpadded year", "name>=#999-1-5#", "(\"name\" >= ?)", {"0999-01-05"}},
        GrammarCase{"AND, and, or joined",
                    "name='a' AND name='b' and name<='c' or name like 'd%'",
                    "(\"name\" = ?) AND (\"name\" = ?) AND (\"name\" <= ? OR \"name\" IS NULL) OR "
                    "(\"name\" LIKE ?)",
                    {"a", "b", "c", "d%"}},
        GrammarCase{"semicolon inside a value",
                    "name=';DROP TABLE x;'",
                    "(\"name\" = ?)",
                    {";DROP TABLE x;"}},
        GrammarCase{"empty condition", "", nullptr, {}},
        GrammarCase{"blanks only", "   ", nullptr, {}},
        GrammarCase{"unknown field", "nom='a'", nullptr, {}},
        GrammarCase{"unclosed literal", "name='a", nullptr, {}},
        GrammarCase{"text after a literal", "name='a' x", nullptr, {}},
        GrammarCase{"bare value", "name=a", nullptr, {}},
        GrammarCase{"OR in capitals is not a joining word", "name='a' OR name='b'", nullptr, {}},
        GrammarCase{"impossible date", "name=#2012-02-30#", nullptr, {}},
        GrammarCase{"date with time", "name=#2012-02-03 10:00#", nullptr, {}},
        GrammarCase{"trailing join", "name='a' and", nullptr, {}},
        GrammarCase{"like needs blanks", "name like'a'", nullptr, {}},
        GrammarCase{"statement after the condition", "name='a'; DELETE FROM t", nullptr, {}},
        GrammarCase{"parenthesis", "(name='a')", nullptr, {}},
        GrammarCase{"not equal", "name<>'a'", nullptr, {}}));

// Only a condition that no record without a BLOB can fail may be read as the whole table.
TEST(ConditionGrammar, TellsAConditionEveryRecordMeets) {
    // The cases show that and binds tighter than or. A match-all like in any or-branch makes the
    // flag true, but one beside an equality in the same and-group does not. Only patterns made
    // solely of '%' count as matching all: '', '%a' and '_%' do not. An '=' or '<=' against ''
    // stays false even though its SQL also matches NULL.
    const struct {
        Text condition;
        bool everyRecordButBlobs;
    } cases[] = {
        {"name like '%'", true},
        {"name like '%%%'", true},
        {"name like '%' and 日期 like '%'", true},
        {"name='a' or name like '%'", true},
        {"name like '%' or name='a' and name='b'", true},
        {"name like ''", false},
        {"name like '%a'", false},
        {"name like '_%'", false},
        {"name like '%' and name='a'", false},
        {"name='a' and name like '%' or name='b'", false},
        {"name<=''", false},
        {"name=''", false},
    };
    for (const auto& c : cases) {
        const auto translated = TranslateCondition(c.condition, kFields);
        // Every text here is inside the grammar; only the flag is under test.
        ASSERT_TRUE(translated.has_value()) << c.condition;
        EXPECT_EQ(translated->everyRecordButBlobs, c.everyRecordButBlobs) << c.condition;
    }
}

TEST(ConditionGrammar, ChineseFieldsAndDates) {
    const auto translated =
        TranslateCondition("日期>=#2012-03-01# and 日期<=#2012-03-31#", kFields);
    ASSERT_TRUE(translated.has_value());
    EXPECT_EQ(translated->values, (std::vector<std::string>{"2012-03-01", "2012-03-31"}));
    const auto name = TranslateCondition("客户名称='张三'", kFields);
    ASSERT_TRUE(name.has_value());
    // The expected value is spelled out as escaped bytes, so the comparison is on the bound bytes
    // themselves.
    EXPECT_EQ(name->values, std::vector<std::string>{"\xE5\xBC\xA0\xE4\xB8\x89"});
}

// Random texts built from the grammar's own pieces never crash the parser, every result holds
// one "?" per value, and nothing of a text ever reaches the SQL but field names and keywords.
TEST(ConditionGrammar, RandomTextsNeverCrash) {
    // Mixes grammar fragments with pieces the grammar refuses: capital OR, semicolons,
    // parentheses, comment marks and stray high bytes.
    const std::vector<Text> pieces = {
        "name",       "客户名称",   "日期",  "=",        ">=",   "<=",   " like ", "'", "''", "#",
        "2012-03-05", "#2012-3-5#", " AND ", " and ",    " or ", " OR ", " ",      "%", "_",  ";",
        "(",          ")",          "\x81",  "\x81\x30", "\xFE", "x",    "1=1",    "--"};
    // A fixed seed makes every run draw the same 20000 texts, and a failure prints the text that
    // caused it.
    std::mt19937 random(20120305);
    for (int i = 0; i < 20000; ++i) {
        Text text;
        // Zero to eleven pieces; zero gives the empty text, which is refused.
        const int n = static_cast<int>(random() % 12);
        for (int j = 0; j < n; ++j) text += pieces[random() % pieces.size()];
        const auto translated = TranslateCondition(text, kFields);
        if (!translated) continue;
        // One placeholder per value: "name=''" yields "(\"name\" = ? OR \"name\" IS NULL)" with
        // one value and one "?".
        EXPECT_EQ(static_cast<std::size_t>(
                      std::count(translated->sql.begin(), translated->sql.end(), '?')),
                  translated->values.size())
            << text;
        // No ';' or single quote in the SQL shows that literal text travels only in values; double
        // quotes come from field quoting and are allowed.
        EXPECT_EQ(translated->sql.find(';'), std::string::npos) << text;
        EXPECT_EQ(translated->sql.find('\''), std::string::npos) << text;
    }
}

}  // namespace
