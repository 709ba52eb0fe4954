// A keyword without wildcards is looked up as the values equal to it in the caseless indexes;
// whatever the values are, the set must select exactly the rows, in the order, that a plain
// "like" over the table selects.
#include <sqlite3.h>

#include <functional>
#include <limits>

#include "platform/data/record_set.h"
#include "platform/text/encoding.h"
#include "support/runtime_fixture.h"

namespace {

const Text kWindow = "W";

// A value as another program may have stored it: a text in any bytes, a number or a BLOB.
struct Value {
    const char* label;
    std::function<void(sqlite3_stmt*, int)> bind;
};
// UTF-8 bytes: the narrow literals of the program are GB18030.
std::string U8(std::u8string_view utf8) { return {utf8.begin(), utf8.end()}; }

Value Utf8(const char* label, std::string bytes) {
    return {label, [bytes](sqlite3_stmt* s, int at) {
                sqlite3_bind_text(s, at, bytes.data(), static_cast<int>(bytes.size()),
                                  SQLITE_TRANSIENT);
            }};
}
Value Integer(const char* label, sqlite3_int64 number) {
    return {label, [number](sqlite3_stmt* s, int at) { sqlite3_bind_int64(s, at, number); }};
}
Value Real(const char* label, double number) {
    return {label, [number](sqlite3_stmt* s, int at) { sqlite3_bind_double(s, at, number); }};
}
Value Blob(const char* label, std::string bytes) {
    return {label, [bytes](sqlite3_stmt* s, int at) {
                sqlite3_bind_blob(s, at, bytes.data(), static_cast<int>(bytes.size()),
                                  SQLITE_TRANSIENT);
            }};
}

class ExactKeywordTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        m_path = Folder() + "/Record.mdb";
        sqlite3_open(TextToUtf8Bytes(m_path).c_str(), &m_db);
    }
    void TearDown() override {
        record_set_testing::ForceReadOnly(false);
        sqlite3_close(m_db);
        RuntimeTest::TearDown();
    }

    void Exec(const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db);
    }

    // Each value in a row of its own in a, declared TEXT, and in b, declared without a type, as
    // a hostile file may hold them: a number in a text column only by changing its declaration
    // after the rows. n names the row. Both a and b get a caseless index at the connect.
    void MakeFile(const std::vector<Value>& values) {
        WriteRows(values);
        Connect();
    }
    void WriteRows(const std::vector<Value>& values) {
        Exec("CREATE TABLE t (a, b, n)");
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db, "INSERT INTO t (a, b, n) VALUES (?, ?, ?)", -1, &insert,
                                     nullptr),
                  SQLITE_OK);
        for (const Value& value : values) {
            for (const int column : {1, 2}) {
                sqlite3_reset(insert);
                sqlite3_clear_bindings(insert);
                value.bind(insert, column);
                const std::string name = (column == 1 ? "a:" : "b:") + std::string(value.label);
                sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
                ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            }
        }
        sqlite3_finalize(insert);
        Exec("PRAGMA writable_schema = ON");
        Exec(
            "UPDATE sqlite_schema SET sql = 'CREATE TABLE t (a TEXT, b, n TEXT)' WHERE name = 't'");
        Exec("PRAGMA writable_schema = OFF");
        sqlite3_close(m_db);
        sqlite3_open(TextToUtf8Bytes(m_path).c_str(), &m_db);
    }
    void Connect() {
        const TableSpec spec{"t", {{"a"}, {"b"}, {"n"}}, {{"t_a", "a", true}, {"t_b", "b", true}}};
        ASSERT_EQ(ConnectAccessDatabase(kWindow, "c", m_path, {}, {spec}).status,
                  ConnectStatus::Connected);
        BindRecordSet(kWindow, "s", "c");
    }

    // The names of the rows that the set selects, in its order.
    std::vector<std::string> Select(const Text& condition) {
        RecordSet set(kWindow, "s");
        EXPECT_TRUE(set.OpenTableWhere("t", condition));
        std::vector<std::string> names;
        for (int i = set.GetRecordCount(); i > 0; --i) {
            Text name;
            set.ReadTextField("n", name);
            names.push_back(TextToUtf8Bytes(name));
            set.MoveNextRecord();
        }
        set.CloseRecordSet();
        return names;
    }

    // The names of the rows that where selects over the whole table without an index, in record
    // order; keyword is bound to ?1.
    std::vector<std::string> Plain(const std::string& where, const std::string& keyword) {
        sqlite3_stmt* s = nullptr;
        const std::string sql = "SELECT n FROM t NOT INDEXED WHERE " + where + " ORDER BY rowid";
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        sqlite3_bind_text(s, 1, keyword.data(), static_cast<int>(keyword.size()), SQLITE_TRANSIENT);
        std::vector<std::string> names;
        while (sqlite3_step(s) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        }
        sqlite3_finalize(s);
        return names;
    }

    Text m_path;
    sqlite3* m_db = nullptr;
};

Text Quoted(const Text& value) { return ReplaceSubtext(value, "'", "''"); }

TEST_F(ExactKeywordTest, SelectsWhatAPlainLikeSelectsOfEveryKindOfValue) {
    MakeFile({
        Utf8("Q", "Q"),
        Utf8("q", "q"),
        Utf8("QL000", "QL000"),
        Utf8("ql000", "ql000"),
        Utf8("longer", "QL0001"),
        Utf8("trailing blank", "QL000 "),
        Utf8("leading blank", " QL000"),
        Utf8("empty", ""),
        Utf8("e acute", U8(u8"é")),
        Utf8("E acute", U8(u8"É")),
        Utf8("ecole", U8(u8"école")),
        Utf8("ECOLE", U8(u8"ÉCOLE")),
        Utf8("chinese", U8(u8"中")),
        Utf8("full-width A", U8(u8"Ａ")),
        Utf8("full-width a", U8(u8"ａ")),
        Utf8("quote", "O'Brien"),
        Utf8("zero byte after", std::string("QL000\0tail", 10)),
        Utf8("zero byte inside", std::string("QL\0"
                                             "000",
                                             6)),
        Utf8("zero byte first", std::string("\0QL000", 6)),
        Utf8("U+FFFD", "\xEF\xBF\xBD"),
        Utf8("U+FFFE", "\xEF\xBF\xBE"),
        // Not UTF-8, but no decoding of it reads as a keyword below.
        Utf8("not UTF-8", "QL000\xFF"),
        Utf8("text 12", "12"),
        Integer("integer 12", 12),
        Integer("integer -7", -7),
        Real("real 1.5", 1.5),
        Real("real 0.1 + 0.2", 0.1 + 0.2),
        Real("real 1e20", 1e20),
        Real("infinity", std::numeric_limits<double>::infinity()),
        Blob("BLOB Q", "Q"),
        Blob("BLOB 12", "12"),
    });

    const std::string keywords[] = {
        "Q",        "q",        "QL000",   "ql000",       "QL000 ",       " QL000",
        "QL0001",   U8(u8"é"),  U8(u8"É"), U8(u8"ÉCOLE"), U8(u8"école"),  U8(u8"中"),
        U8(u8"ａ"), U8(u8"Ａ"), "o'brien", "12",          "-7",           "1.5",
        "0.3",      "1.0E+20",  "inf",     "tail",        "\xEF\xBF\xBD", "\xEF\xBF\xBE",
    };
    for (const std::string& keyword : keywords) {
        const Text k = Utf8BytesToText(keyword);
        ASSERT_EQ(TextToUtf8Bytes(k), keyword) << "a keyword that a program text cannot hold";
        const struct {
            Text condition;
            std::string plain;
        } forms[] = {
            {"a like '" + Quoted(k) + "'", "a LIKE ?1"},
            {"b like '" + Quoted(k) + "'", "b LIKE ?1"},
            {"a like '" + Quoted(k) + "' or b like '" + Quoted(k) + "'", "a LIKE ?1 OR b LIKE ?1"},
        };
        for (const auto& form : forms) {
            EXPECT_EQ(Select(form.condition), Plain(form.plain, keyword))
                << TextToUtf8Bytes(form.condition);
        }
    }
}

// The lookup narrows only conditions that every alternative holds a keyword without wildcards
// for; the rest of each alternative still applies, and anything else is read as before.
TEST_F(ExactKeywordTest, OtherConditionsSelectWhatTheySelectedBefore) {
    MakeFile({Utf8("QL000", "QL000"), Utf8("ql000", "ql000"), Utf8("QL0001", "QL0001"),
              Integer("integer 12", 12)});
    const struct {
        Text condition;
        std::string plain;
    } cases[] = {
        {"a like 'QL000' and n='a:ql000'", "a LIKE 'QL000' AND n = 'a:ql000'"},
        {"a like 'QL000' or b like 'QL00%'", "a LIKE 'QL000' OR b LIKE 'QL00%'"},
        {"a like 'QL00_' or b like 'ql000'", "a LIKE 'QL00_' OR b LIKE 'ql000'"},
        {"n like 'b:ql000' or a like '12'", "n LIKE 'b:ql000' OR a LIKE '12'"},
        {"a like 'ql000' or a like 'QL0001' or b like '12'",
         "a LIKE 'ql000' OR a LIKE 'QL0001' OR b LIKE '12'"},
        {"a='QL000' or b like 'QL000'", "a = 'QL000' OR b LIKE 'QL000'"},
        {"a like '' or b like 'Q'", "coalesce(a, '') LIKE '' OR b LIKE 'Q'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Select(c.condition), Plain(c.plain, {})) << TextToUtf8Bytes(c.condition);
    }
}

// Without a caseless index each lookup would read the whole table; such a file is read as before,
// and once the connect has added the indexes, through them.
TEST_F(ExactKeywordTest, AFileWithoutTheIndexesIsReadAsBeforeUntilItHasThem) {
    WriteRows({Utf8("text 12", "12"), Integer("integer 12", 12), Utf8("QL000", "QL000")});
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only, without the indexes" : "with the indexes");
        record_set_testing::ForceReadOnly(readOnly);
        Connect();
        for (const char* keyword : {"12", "ql000"}) {
            EXPECT_EQ(Select("a like '" + Text(keyword) + "'"), Plain("a LIKE ?1", keyword));
        }
    }
}

}  // namespace
