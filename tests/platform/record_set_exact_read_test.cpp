// Which stored values the record set reads back exactly: a condition built from what was read
// finds the stored value only when they are the same bytes.
#include <sqlite3.h>

#include "platform/data/record_set.h"
#include "platform/text/encoding.h"
#include "support/runtime_fixture.h"

namespace {

// The same name is passed to ConnectAccessDatabase, BindRecordSet and RecordSet, so the connection
// "c" and the set "s" made in ReadAll are found by that set.
const Text kWindow = "W";

// Each test gets a file with table t, fields a and 日期, and the index t_date over 日期. It also gets
// a raw SQLite connection, m_db, that stores bytes directly, including bytes that are not valid
// text.
class ExactReadTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        m_path = Folder() + "/Record.mdb";
        ASSERT_TRUE(
            CreateDatabaseFile(m_path, {{"t", {{"a"}, {"日期"}}, {{"t_date", "日期", false}}}}));
        // The raw connection is opened only after the file is created, so it sees table t; its
        // return code is not checked.
        sqlite3_open(TextToUtf8Bytes(m_path).c_str(), &m_db);
    }
    void TearDown() override {
        sqlite3_close(m_db);
        RuntimeTest::TearDown();
    }

    // sqlType is how the value is bound: "?" as text, "CAST(? AS BLOB)", or "NULL".
    void Insert(const std::string& value, const std::string& sqlType = "?",
                const std::string& date = "2012-03-05") {
        // sqlType is pasted into the SQL rather than bound, which is how a literal NULL or a CAST
        // to BLOB reaches the column a.
        const std::string sql =
            TextToUtf8Bytes("INSERT INTO t (a, 日期) VALUES (" + sqlType + ", ?)");
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
        // The placeholders are numbered from 1. With "NULL" there is no placeholder for a, so the
        // date goes to parameter 1; otherwise a takes 1 and the date takes 2.
        int at = 1;
        if (sqlType != "NULL")
            sqlite3_bind_text(s, at++, value.data(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT);
        sqlite3_bind_text(s, at, date.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }

    // Each record's a as read, and whether it reads exactly.
    std::vector<std::pair<std::string, bool>> ReadAll(const Text& condition = {}) {
        // Every call connects again and rebinds "s", so each read starts from a fresh open of the
        // file.
        EXPECT_EQ(ConnectAccessDatabase(kWindow, "c", m_path).status, ConnectStatus::Connected);
        BindRecordSet(kWindow, "s", "c");
        RecordSet set(kWindow, "s");
        EXPECT_TRUE(condition.empty() ? set.OpenTable("t") : set.OpenTableWhere("t", condition));
        std::vector<std::pair<std::string, bool>> read;
        // The loop runs on the count taken at the open, not on an end flag: one ReadTextField and
        // one MoveNextRecord per record.
        for (int i = set.GetRecordCount(); i > 0; --i) {
            Text value;
            // The return value is the mark under test: true only when the text read converts back
            // to the stored bytes.
            const bool exact = set.ReadTextField("a", value);
            read.emplace_back(TextToUtf8Bytes(value), exact);
            set.MoveNextRecord();
        }
        // After the last move no record is current, so the read fails and leaves its output as it
        // was.
        Text past = "x";
        EXPECT_FALSE(set.ReadTextField("a", past));  // past the last record
        EXPECT_EQ(past, "x");
        set.CloseRecordSet();
        return read;
    }

    Text m_path;
    sqlite3* m_db = nullptr;
};

// One stored value: a label for the trace, the raw bytes, how they are bound, and whether reading
// them back should be exact.
struct Stored {
    const char* what;
    std::string bytes;
    std::string sqlType;
    bool exact;
};

TEST_F(ExactReadTest, ValuesThatReadBackAndValuesThatDoNot) {
    const Stored cases[] = {
        {"ascii", "ab", "?", true},
        {"empty", "", "?", true},
        {"null", "", "NULL", true},
        {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", "?", true},
        {"outside the basic plane", "\xF0\x9F\x98\x80", "?", true},
        {"zero byte", std::string("a\0b", 3), "?", false},
        {"lone continuation byte", "a\x80", "?", false},
        {"invalid byte", "a\xFF", "?", false},
        {"overlong", "\xC0\xAF", "?", false},
        {"surrogate", "\xED\xA0\x80", "?", false},
        {"above the last code point", "\xF4\x90\x80\x80", "?", false},
        {"cut short", "\xE4\xB8", "?", false},
        {"blob of plain text", "ab", "CAST(? AS BLOB)", false},
    };
    // The rows are inserted in array order, and the check below pairs read[i] with cases[i], so
    // the whole-table open must return records in that order.
    for (const Stored& c : cases) Insert(c.bytes, c.sqlType);
    const auto read = ReadAll();
    ASSERT_EQ(read.size(), std::size(cases));
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(read[i].second, cases[i].exact);
        // Only exact reads are compared byte for byte. What an inexact read produces is not
        // checked.
        if (cases[i].exact) {
            EXPECT_EQ(read[i].first, cases[i].bytes);
        }
    }
}

// What the check calls exact must convert to a program text and back unchanged.
TEST_F(ExactReadTest, EveryCharacterReadsBack) {
    std::u32string all;
    // Code point 0 is skipped because a zero byte is one of the inexact cases above. The range
    // 0xD800 to 0xDFFF is skipped because surrogates have no valid UTF-8 form.
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF) all += c;
    }
    std::string utf8;
    for (const char32_t c : all) {
        // This is the standard UTF-8 layout. For example, U+00E9 gives 0xC0|3 and 0x80|0x29, that
        // is 0xC3 0xA9, and U+10000 gives 0xF0 0x90 0x80 0x80.
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    Insert(utf8);
    const auto read = ReadAll();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].second);
    EXPECT_TRUE(read[0].first == utf8);  // not printed: megabytes
}

// Rows that an index serves come back in record order; each keeps its own cells and mark.
TEST_F(ExactReadTest, MarksFollowTheirRowsIntoRecordOrder) {
    // The later date is inserted first. An index over 日期 would serve the 2012-03-05 row first, so
    // record order puts "later date" at position 0 only if the set restores it.
    Insert("later date", "?", "2012-03-06");
    Insert("a\xFF", "?", "2012-03-05");
    const auto read = ReadAll("日期>=#2012-01-01#");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].first, "later date");
    EXPECT_TRUE(read[0].second);
    // The inexact mark stays with the row holding "a\xFF" after the reordering, rather than with
    // whichever row the index served second.
    EXPECT_FALSE(read[1].second);
}

}  // namespace
