// The search index narrows "like" queries that start with a wildcard; whatever it does, the set
// must select exactly the rows, in the order, that a plain "like" over the table selects.
#include <sqlite3.h>

#include "platform/data/record_set.h"
#include "platform/text/encoding.h"
#include "support/runtime_fixture.h"

namespace {

const Text kWindow = "W";

TableSpec Spec() {
    return {"t",
            {{"a"}, {"b"}, {"日期"}},
            {{"t_a", "a", true}, {"t_b", "b", true}},
            {"t_search", {"a", "b"}}};
}

// Another program's connection to the file.
struct Raw {
    explicit Raw(const Text& path) { sqlite3_open(TextToUtf8Bytes(path).c_str(), &db); }
    ~Raw() { sqlite3_close(db); }
    bool Exec(const Text& sql) const {
        return sqlite3_exec(db, TextToUtf8Bytes(sql).c_str(), nullptr, nullptr, nullptr) ==
               SQLITE_OK;
    }
    bool Has(const Text& name) const {
        return Query(("SELECT name FROM sqlite_master WHERE name = '" + name + "'"), {}).size() ==
               1;
    }
    // The rows as "a|b", a missing value as the empty text.
    Texts Query(const Text& sql, const std::string& value) const {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, TextToUtf8Bytes(sql).c_str(), -1, &s, nullptr);
        sqlite3_bind_text(s, 1, value.c_str(), -1, SQLITE_TRANSIENT);
        Texts rows;
        while (sqlite3_step(s) == SQLITE_ROW) {
            Text row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                row += (c ? "|" : "") + Utf8BytesToText(text ? text : "");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(s);
        return rows;
    }
    // The file's own check that the index holds exactly the table's rows.
    bool InStep() const {
        return Exec("INSERT INTO t_search (t_search, rank) VALUES ('integrity-check', 1)");
    }
    sqlite3* db = nullptr;
};

Text Quoted(const Text& value) { return ReplaceSubtext(value, "'", "''"); }

class SearchIndexTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        record_set_testing::SetBusyTimeoutMs(100);
        m_path = Folder() + "/Record.mdb";
    }
    void TearDown() override {
        record_set_testing::SetBusyTimeoutMs(5000);
        record_set_testing::ForceReadOnly(false);
        record_set_testing::ForceNoSearchIndex(false);
        RuntimeTest::TearDown();
    }

    void Connect() {
        ASSERT_EQ(ConnectAccessDatabase(kWindow, "c", m_path, {}, {Spec()}).status,
                  ConnectStatus::Connected);
        BindRecordSet(kWindow, "s", "c");
    }
    // A file from before the index: the table and its rows only.
    void MakeOldFile(const std::vector<std::pair<Text, Text>>& rows) {
        Raw raw(m_path);
        ASSERT_TRUE(raw.Exec("CREATE TABLE t (a TEXT, b TEXT, 日期 TEXT)"));
        for (const auto& [a, b] : rows) {
            ASSERT_TRUE(raw.Exec("INSERT INTO t VALUES ('" + Quoted(a) + "', '" + Quoted(b) +
                                 "', '2012-03-05')"));
        }
    }

    void Add(const Text& a, const Text& b) {
        RecordSet set(kWindow, "s");
        ASSERT_TRUE(set.OpenTable("t"));
        set.AppendRecord();
        ASSERT_TRUE(set.WriteTextField("a", a));
        ASSERT_TRUE(set.WriteTextField("b", b));
        ASSERT_TRUE(set.StoreRecord());
        set.CloseRecordSet();
    }

    Texts Select(const Text& condition) {
        RecordSet set(kWindow, "s");
        set.OpenTableWhere("t", condition);
        Texts rows;
        for (int i = set.GetRecordCount(); i > 0; --i) {
            Text a, b;
            set.ReadTextField("a", a);
            set.ReadTextField("b", b);
            rows.push_back(a + "|" + b);
            set.MoveNextRecord();
        }
        set.CloseRecordSet();
        return rows;
    }
    static Text Keyword(const Text& pattern) {
        return "a like '" + Quoted(pattern) + "' or b like '" + Quoted(pattern) + "'";
    }
    // What a plain "like" over the table selects, a missing value taken as the empty text.
    Texts Plain(const Text& pattern) const {
        return Raw(m_path).Query(
            "SELECT coalesce(a, ''), coalesce(b, '') FROM t WHERE coalesce(a, '') LIKE ?1 OR "
            "coalesce(b, '') LIKE ?1 ORDER BY rowid",
            TextToUtf8Bytes(pattern));
    }
    // Whether the set answers the pattern through the index: with the index emptied behind its
    // back it finds nothing.
    bool Served(const Text& pattern) {
        Raw raw(m_path);
        EXPECT_TRUE(raw.Exec("INSERT INTO t_search (t_search) VALUES ('delete-all')"));
        const bool served = Select(Keyword(pattern)).empty();
        EXPECT_TRUE(raw.Exec("INSERT INTO t_search (t_search) VALUES ('rebuild')"));
        return served;
    }
    void ExpectSameAsPlain(const Texts& patterns) {
        for (const Text& pattern : patterns) {
            EXPECT_EQ(Select(Keyword(pattern)), Plain(pattern)) << pattern;
        }
    }

    Text m_path;
};

// A few patterns that the index serves, and one it cannot.
const Texts kSomePatterns = {"%ell%", "%海淀区%", "%ÄPF%", "%秀英", "%o_w%", "%王%"};

TEST_F(SearchIndexTest, SelectsWhatAPlainLikeSelects) {
    ASSERT_TRUE(CreateDatabaseFile(m_path, {Spec()}));
    Connect();
    const std::pair<Text, Text> rows[] = {
        {"Hello World", "北京市海淀区12号"},
        {"hello world", ""},
        {"HELLO", "王秀英"},
        {"王芳", "上海市浦东新区"},
        {"Äpfel", "1"},
        {"äpfel", "2"},
        {"ＡＢＣ全角", "3"},
        {"ａｂｃ全角", "4"},
        {"ΣΟΦΙΑ", "5"},
        {"σοφια", "6"},
        {"O'Brien's", "7"},
        {"100% 真_品", "8"},
        {"  blanks  ", "9"},
        {"a\"b\"c", "10"},
        {"1234567", "13812345678"},
        {"abcabc", "11"},
        {"", ""},
    };
    for (const auto& [a, b] : rows) Add(a, b);
    ASSERT_TRUE(Raw(m_path).Exec("INSERT INTO t (b) VALUES ('no a')"));

    const struct {
        Text pattern;
        bool served;  // through the index
    } cases[] = {
        {"%hello%", true},   {"%HELLO%", true},      {"%llo wor%", true},  {"%o W%", true},
        {"%海淀区%", true},  {"%海淀%", false},      {"%王秀英%", true},   {"%王芳%", false},
        {"%äpf%", true},     {"%Äpf%", true},        {"%ÄPF%", true},      {"%ＡＢＣ%", true},
        {"%ａｂｃ%", true},  {"%abc%", true},        {"%ΣΟΦ%", true},      {"%σοφ%", true},
        {"%'Brien'%", true}, {"%'%", false},         {"%0% 真%", false},   {"%真_品%", false},
        {"%% 真_%", false},  {"%_品", false},        {"% blanks %", true}, {"%  %", false},
        {"%\"b\"%", true},   {"%b\"c", true},        {"%1234567%", true},  {"%3456%", true},
        {"_23%", false},     {"%123%567%", true},    {"%1_3%", false},     {"%abc%abc%", true},
        {"%ABCABC", true},   {"%bca%", true},        {"_bcabc", true},     {"%", false},
        {"%%", false},       {"_", false},           {"%h%", false},       {"%he%", false},
        {"hello%", false},   {"Hello World", false}, {"%12号", true},      {"%nomatch%", true},
        {"%no a%", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Select(Keyword(c.pattern)), Plain(c.pattern)) << c.pattern;
    }
    for (const auto& c : cases) {
        if (Plain(c.pattern).empty()) continue;
        EXPECT_EQ(Served(c.pattern), c.served) << c.pattern;
    }
}

// An index that names most rows of a large table costs more than a scan, which looks up no row on
// its own; either way the set selects what a plain "like" selects.
TEST_F(SearchIndexTest, ALargeShareOfALargeTableIsScanned) {
    ASSERT_TRUE(CreateDatabaseFile(m_path, {Spec()}));
    Connect();
    ASSERT_TRUE(Raw(m_path).Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
        "INSERT INTO t SELECT 'common ' || i, CASE WHEN i % 500 = 0 THEN 'rare' END, "
        "'2012-03-05' FROM n"));
    record_set_testing::SetSplitRead(1, 4);
    const struct {
        Text pattern;
        bool scanned;
    } cases[] = {{"%common%", true}, {"%mon 1%", false}, {"%rare%", false}, {"%", true}};
    for (const auto& c : cases) {
        int scans = 0;
        record_set_testing::SetSplitReadPause([&] { ++scans; });
        EXPECT_EQ(Select(Keyword(c.pattern)), Plain(c.pattern)) << c.pattern;
        EXPECT_EQ(scans, c.scanned ? 1 : 0) << c.pattern;
    }
    record_set_testing::SetSplitReadPause({});
    record_set_testing::SetSplitRead(20000, 0);
}

TEST_F(SearchIndexTest, AnOldFileGetsTheIndexFromItsRowsOnce) {
    MakeOldFile({{"Hello", "北京市海淀区"}, {"王秀英", "äpfel"}});
    Connect();
    Raw raw(m_path);
    EXPECT_TRUE(raw.Has("t_search"));
    EXPECT_TRUE(raw.InStep());
    ExpectSameAsPlain(kSomePatterns);
    EXPECT_TRUE(Served("%海淀区%"));

    // Found in step, it is used without the write lock that another connection holds.
    ASSERT_TRUE(raw.Exec("BEGIN IMMEDIATE"));
    Connect();
    raw.Exec("ROLLBACK");
    EXPECT_TRUE(Served("%海淀区%"));
}

TEST_F(SearchIndexTest, EveryWriterKeepsItInStep) {
    ASSERT_TRUE(CreateDatabaseFile(m_path, {Spec()}));
    Connect();
    Raw raw(m_path);
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(raw.InStep());
        ExpectSameAsPlain(kSomePatterns);
    };
    for (const char* name : {"Hello", "王秀英", "Äpfel", "hello"}) Add(name, "北京市海淀区");
    check("adds");

    // A set of its own, which the checks leave open.
    BindRecordSet(kWindow, "writer", "c");
    RecordSet set(kWindow, "writer");
    ASSERT_TRUE(set.OpenTableWhere("t", "a='Hello'"));
    ASSERT_TRUE(set.WriteTextField("b", "上海市"));
    ASSERT_TRUE(set.StoreRecord());
    check("modify");
    ASSERT_TRUE(set.OpenTableWhere("t", "a='王秀英'"));
    ASSERT_TRUE(set.DeleteCurrentRecord());
    check("delete");
    set.AppendRecord();
    ASSERT_TRUE(set.WriteTextField("a", "新王秀英"));
    ASSERT_TRUE(set.StoreRecord());
    ASSERT_TRUE(set.WriteTextField("b", "海淀区"));  // the stored new record changes again
    ASSERT_TRUE(set.StoreRecord());
    set.CloseRecordSet();
    check("append and change");

    ASSERT_TRUE(raw.Exec("INSERT INTO t (a, b) VALUES ('other hello', NULL)"));
    ASSERT_TRUE(raw.Exec("UPDATE t SET b = '北京市' WHERE a = 'hello'"));
    ASSERT_TRUE(raw.Exec("UPDATE t SET rowid = 100 WHERE a = 'Äpfel'"));
    ASSERT_TRUE(raw.Exec("DELETE FROM t WHERE a = 'Hello'"));
    check("another program's writes");
}

TEST_F(SearchIndexTest, AReadOnlyFileWithoutItIsScanned) {
    MakeOldFile({{"Hello", "北京市海淀区"}, {"王秀英", "äpfel"}});
    record_set_testing::ForceReadOnly(true);
    Connect();
    EXPECT_FALSE(Raw(m_path).Has("t_search"));
    ExpectSameAsPlain(kSomePatterns);
}

// Without the means for the index, its triggers would refuse every write: they go, and the index
// is made anew once the means are back.
TEST_F(SearchIndexTest, WithoutTheMeansForItTheFileIsScannedAndWritable) {
    ASSERT_TRUE(CreateDatabaseFile(m_path, {Spec()}));
    record_set_testing::ForceNoSearchIndex(true);
    Connect();
    Raw raw(m_path);
    EXPECT_FALSE(raw.Has("t_search_insert"));
    Add("Hello", "北京市海淀区");
    ExpectSameAsPlain(kSomePatterns);

    record_set_testing::ForceNoSearchIndex(false);
    Connect();
    EXPECT_TRUE(raw.InStep());
    EXPECT_TRUE(Served("%海淀区%"));
    ExpectSameAsPlain(kSomePatterns);
}

}  // namespace
