/*
 * These tests cover creating database files, connecting to good and bad files, reading, moving
 * through and changing records, the condition grammar, and behaviour under locks and failing
 * writes. Raw is a separate SQLite connection that sets up or inspects the file beside the record
 * set; sqlite3_open also creates a missing file, which several cases rely on. The fixture shortens
 * the busy timeout so that lock cases fail quickly. TearDown restores that timeout and the
 * read-only switch, because both are set through record_set_testing rather than on one set. A
 * typical test calls MakeFile, then Connect (which binds set "s" to connection "c"), then Add,
 * then Select.
 */
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/data/record_set.h"
#include "platform/data/sqlite_handles.h"
#include "platform/text/encoding.h"
#include "support/runtime_fixture.h"

namespace {

const Text kWindow = "W";

// The table is t with fields a, b and 日期, plus the index t_a over a and t_date over 日期. The same
// spec is given to both create and connect, so connecting checks the file against the shape it was
// built with.
TableSpec Spec() {
    return {"t", {{"a"}, {"b"}, {"日期"}}, {{"t_a", "a", true}, {"t_date", "日期", false}}};
}

// A raw connection of the test's own, as another program would hold one.
struct Raw {
    explicit Raw(const Text& path) { sqlite3_open(TextToUtf8Bytes(path).c_str(), &db); }
    ~Raw() { sqlite3_close(db); }
    // sqlite3_exec runs every statement in the string, so one call can hold several statements;
    // the result is true only if all of them succeed.
    bool Exec(const std::string& sql) const {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    int Count(const std::string& sql) const {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        // It returns -1 when no row comes back, for example after a failed prepare, which keeps a
        // failure apart from a real count of 0.
        const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    }
    sqlite3* db = nullptr;
};

// This reads the whole file as raw bytes, giving an empty string when the file cannot be opened.
std::string FileBytes(const Text& path) {
    std::ifstream in(TextToUtf8Bytes(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, to see that nothing is left beside a file.
std::vector<std::string> FolderNames(const Text& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TextToUtf8Bytes(folder))) {
        names.push_back(entry.path().filename().string());
    }
    // Sorting makes the comparison independent of the order in which the directory is listed.
    std::sort(names.begin(), names.end());
    return names;
}

class RecordSetTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // A 100 ms wait means a connect or open blocked by another connection's lock gives up
        // quickly instead of stalling the test.
        record_set_testing::SetBusyTimeoutMs(100);
        m_path = Folder() + "/Record.mdb";
    }
    void TearDown() override {
        record_set_testing::SetBusyTimeoutMs(5000);
        record_set_testing::ForceReadOnly(false);
        RuntimeTest::TearDown();
    }

    ConnectResult Connect() {
        // The set is bound even when the connect fails, so bad-file cases can check that the bound
        // set then refuses to open.
        const ConnectResult result = ConnectAccessDatabase(kWindow, "c", m_path, {}, {Spec()});
        BindRecordSet(kWindow, "s", "c");
        return result;
    }

    void MakeFile() { ASSERT_TRUE(CreateDatabaseFile(m_path, {Spec()})); }

    // Each record is added through the set's own open, append, write and store path; the date
    // defaults to 2012-03-05.
    void Add(const Text& a, const Text& b, const DateTime& date = {2012, 3, 5}) {
        RecordSet set(kWindow, "s");
        ASSERT_TRUE(set.OpenTable("t"));
        set.AppendRecord();
        ASSERT_TRUE(set.WriteTextField("a", a));
        ASSERT_TRUE(set.WriteTextField("b", b));
        ASSERT_TRUE(set.WriteDateField("日期", date));
        ASSERT_TRUE(set.StoreRecord());
        set.CloseRecordSet();
    }

    Texts Select(const Text& condition, const Text& field = "b") {
        RecordSet set(kWindow, "s");
        // The result of the open is ignored. A rejected condition gives a count of 0, and so an
        // empty list, which the grammar cases rely on.
        set.OpenTableWhere("t", condition);
        Texts values;
        const int n = set.GetRecordCount();
        for (int i = 0; i < n; ++i) {
            Text value;
            set.ReadTextField(field, value);
            values.push_back(value);
            set.MoveNextRecord();
        }
        set.CloseRecordSet();
        return values;
    }

    Text m_path;
};

TEST_F(RecordSetTest, CreateNeverOverwritesAndConnects) {
    MakeFile();
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    Add("x", "1");
    // Creating over an existing file fails and leaves it alone: the record added before is still
    // selected afterwards.
    EXPECT_FALSE(CreateDatabaseFile(m_path, {Spec()}));
    EXPECT_EQ(Connect().status, ConnectStatus::Connected);
    EXPECT_EQ(Select("a='x'"), Texts{"1"});
}

// A new file is built aside and linked into place: whatever stands at the path, or comes to stand
// there while the file is built, is kept as it is, and nothing else is left in the folder.
TEST_F(RecordSetTest, BuildingANewFileNeverTouchesAnotherAndLeavesNothingBehind) {
    const std::string other = "another program's file";
    const struct {
        const char* what;
        bool present;  // a file stands at the path before the build
        bool appears;  // a file comes to stand there while the file is built
        // fills is what the test's fill step reports, and built is the result expected from
        // BuildNewDatabaseFile.
        bool fills;
        bool built;
    } cases[] = {
        {"built", false, false, true, true},
        {"fill fails", false, false, false, false},
        {"a file is present", true, false, true, false},
        {"a file appears meanwhile", false, true, true, false},
        {"a file appears and the fill fails", false, true, false, false},
    };
    const std::string target = TextToUtf8Bytes(m_path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(target);
        if (c.present) std::ofstream(target) << other;
        // The fill step receives the new database. Writing to the target inside it makes another
        // file appear at the path while the build is under way.
        const bool built = data_detail::BuildNewDatabaseFile(target, [&](sqlite3* db) {
            if (c.appears) std::ofstream(target) << other;
            return data_detail::Execute(db, "CREATE TABLE t (a TEXT)") && c.fills;
        });
        EXPECT_EQ(built, c.built);
        const bool kept = c.present || c.appears;
        // Exactly one name, Record.mdb, remains when the build succeeded or another file was kept.
        // Otherwise the folder is empty, so no side file was left behind.
        EXPECT_EQ(FolderNames(Folder()), c.built || kept ? std::vector<std::string>{"Record.mdb"}
                                                         : std::vector<std::string>{});
        if (c.built) {
            EXPECT_EQ(Raw(m_path).Count("SELECT count(*) FROM t"), 0);
        }
        if (kept) {
            // A file that was present, or that appeared during the build, keeps exactly its own
            // bytes.
            EXPECT_EQ(FileBytes(m_path), other);
        }
    }
}

TEST_F(RecordSetTest, AFailedCreateLeavesNothing) {
    // Two fields of one name: the table cannot be made.
    EXPECT_FALSE(CreateDatabaseFile(m_path, {{"t", {{"a"}, {"a"}}, {}}}));
    // The failed create leaves neither the database nor any side file in the folder.
    EXPECT_TRUE(FolderNames(Folder()).empty());
}

struct BadFile {
    const char* fault;
    std::function<void(const Text& path)> make;  // nothing made: the file is missing
    // This is the status Connect is expected to report for the damaged or foreign file.
    ConnectStatus status;
};

class RecordSetBadFile : public RecordSetTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(RecordSetBadFile, IsNamedAndLeftAlone) {
    const BadFile& c = GetParam();
    if (c.make) c.make(m_path);
    // The file's bytes are captured before the connect, to show that the connect changes nothing
    // in the file.
    const bool existed = FileExists(m_path);
    const std::string before = existed ? FileBytes(m_path) : std::string();
    const ConnectResult result = Connect();
    EXPECT_EQ(result.status, c.status) << c.fault << ": " << result.detail;
    EXPECT_EQ(FileExists(m_path), existed) << c.fault;
    if (existed) {
        EXPECT_EQ(FileBytes(m_path), before) << c.fault;
    }
    RecordSet set(kWindow, "s");
    // A set bound to a failed connection cannot open and counts no records.
    EXPECT_FALSE(set.OpenTable("t")) << c.fault;
    EXPECT_EQ(set.GetRecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordSetBadFile,
    ::testing::Values(
        BadFile{"missing", {}, ConnectStatus::Missing},
        BadFile{"zero length", [](const Text& p) { std::ofstream(TextToUtf8Bytes(p)); },
                ConnectStatus::Empty},
        BadFile{"another program's file",
                [](const Text& p) {
                    // The file starts with 4096 'M' bytes rather than the SQLite header, so SQLite
                    // does not take it as a database.
                    std::ofstream(TextToUtf8Bytes(p))
                        << std::string(4096, 'M') << "Standard Jet DB";
                },
                ConnectStatus::NotDatabase},
        BadFile{"truncated",
                [](const Text& p) {
                    {
                        // The scope closes the raw connection before the file is cut.
                        Raw raw(p);
                        raw.Exec(TextToUtf8Bytes("CREATE TABLE t (a TEXT, b TEXT, \"日期\" TEXT)"));
                        for (int i = 0; i < 200; ++i) {
                            raw.Exec("INSERT INTO t VALUES ('" + std::string(500, 'x') +
                                     "', 'b', '2012-03-05')");
                        }
                    }
                    // The file is cut to 12288 bytes, far below the roughly 100,000 bytes that 200
                    // rows of 500 characters need, so pages that the schema refers to are gone.
                    std::filesystem::resize_file(TextToUtf8Bytes(p), 4096 * 3);
                },
                ConnectStatus::NotDatabase},
        BadFile{"table lacks a field",
                [](const Text& p) { Raw(p).Exec("CREATE TABLE t (a TEXT, b TEXT)"); },
                ConnectStatus::WrongTable},
        BadFile{"no such table", [](const Text& p) { Raw(p).Exec("CREATE TABLE other (a TEXT)"); },
                ConnectStatus::WrongTable}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(RecordSetTest, ConnectAddsMissingIndexesButNotToReadOnlyFiles) {
    // The raw connection makes the table with the right fields but no indexes.
    Raw(m_path).Exec(TextToUtf8Bytes("CREATE TABLE t (a TEXT, b TEXT, \"日期\" TEXT)"));
    record_set_testing::ForceReadOnly(true);
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    // With read-only forced, the connect still succeeds but creates no index.
    EXPECT_EQ(Raw(m_path).Count("SELECT count(*) FROM sqlite_master WHERE type='index'"), 0);
    record_set_testing::ForceReadOnly(false);
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    // Two indexes are expected: t_a and t_date from Spec.
    EXPECT_EQ(Raw(m_path).Count("SELECT count(*) FROM sqlite_master WHERE type='index'"), 2);
}

// Every connect looks the indexes up; only a missing one takes the write lock, so a file whose
// indexes are all there connects at once while another connection holds that lock.
TEST_F(RecordSetTest, ConnectTakesTheWriteLockOnlyForAMissingIndex) {
    MakeFile();
    ASSERT_TRUE(Raw(m_path).Exec("DROP INDEX t_date"));
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    EXPECT_EQ(Raw(m_path).Count("SELECT count(*) FROM sqlite_master WHERE name='t_date'"), 1);

    // No waiting for a lock: a connect that asked for the write lock would fail at once.
    record_set_testing::SetBusyTimeoutMs(0);
    Raw other(m_path);
    // BEGIN IMMEDIATE holds the write lock while still letting other connections read.
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    EXPECT_EQ(Connect().status, ConnectStatus::Connected);
    other.Exec("ROLLBACK");
}

TEST_F(RecordSetTest, OpenCountReadAndMove) {
    MakeFile();
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    Add("a1", "first");
    Add("a2", "");
    // This raw insert leaves b and 日期 NULL, a case that writing through the set does not produce.
    Raw(m_path).Exec("INSERT INTO t (a) VALUES ('a3')");  // b and 日期 without a value

    RecordSet set(kWindow, "s");
    ASSERT_TRUE(set.OpenTable("t"));
    ASSERT_EQ(set.GetRecordCount(), 3);
    Text value = "stale";
    set.ReadTextField("b", value);
    EXPECT_EQ(value, "first");  // the first record is current right after the open
    DateTime date;
    set.ReadDateField("日期", date);
    // The date read back is the one Add stores by default.
    EXPECT_EQ(date, (DateTime{2012, 3, 5}));
    // Two moves from the first record reach the third, a3, whose b is NULL.
    set.MoveNextRecord();
    set.MoveNextRecord();
    value = "stale";
    set.ReadTextField("b", value);
    EXPECT_EQ(value, "");  // no value reads as the empty text
    set.MoveNextRecord();
    // The fourth move goes past the last record; after it, reads and writes fail, and
    // MoveFirstRecord returns to a1.
    set.MoveNextRecord();  // past the end: harmless
    value = "kept";
    EXPECT_FALSE(set.ReadTextField("b", value));
    EXPECT_EQ(value, "kept");
    EXPECT_FALSE(set.WriteTextField("b", "x"));
    set.MoveFirstRecord();
    set.ReadTextField("a", value);
    EXPECT_EQ(value, "a1");
    value = "kept";
    EXPECT_FALSE(set.ReadTextField("nosuchfield", value));
    EXPECT_EQ(value, "kept");

    // An empty text and a missing value are equal in conditions.
    EXPECT_EQ(Select("b=''", "a"), (Texts{"a2", "a3"}));
}

TEST_F(RecordSetTest, ConditionsSelectExactly) {
    MakeFile();
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    Add("Abc", "1");
    Add("abc", "2");
    Add("abc ", "3");
    Add("a%c", "4");
    Add("O'Brien", "5", {2012, 3, 31});
    EXPECT_EQ(Select("a='abc'"), Texts{"2"});   // no case folding
    EXPECT_EQ(Select("a='abc '"), Texts{"3"});  // nothing trimmed
    // like ignores ASCII case, unlike =.
    EXPECT_EQ(Select("a like 'ABC'"), (Texts{"1", "2"}));
    // The underscore matches any one character, including the '%' stored in "a%c".
    EXPECT_EQ(Select("a like 'a_c'"), (Texts{"1", "2", "4"}));
    // "abc " matches because % also covers the trailing space.
    EXPECT_EQ(Select("a like 'a%'"), (Texts{"1", "2", "3", "4"}));
    EXPECT_EQ(Select("a='O''Brien'"), Texts{"5"});
    // A date written without padding, 2012-3-31, is accepted; only record 5 falls between the two
    // dates.
    EXPECT_EQ(Select("日期>=#2012-03-06# and 日期<=#2012-3-31#"), Texts{"5"});
    EXPECT_EQ(Select("日期=#2012-03-05# AND a='abc'"), Texts{"2"});
    EXPECT_EQ(Select(""), Texts{});                // only OpenTable means the whole table
    EXPECT_EQ(Select("a='abc' or 1=1"), Texts{});  // outside the grammar
    // A chained comparison like a='1'='1' is rejected just as "or 1=1" is.
    EXPECT_EQ(Select("a='x' or a='1'='1'"), Texts{});
}

TEST_F(RecordSetTest, FailedOpenLeavesAnEmptyClosedSet) {
    MakeFile();
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    Add("a", "1");
    RecordSet set(kWindow, "s");
    ASSERT_TRUE(set.OpenTable("t"));
    // A failed open also closes the set that the previous open left open.
    EXPECT_FALSE(set.OpenTable("nosuchtable"));
    EXPECT_FALSE(set.IsOpen());
    EXPECT_EQ(set.GetRecordCount(), 0);
    EXPECT_FALSE(set.LastError().empty());
    Text value = "kept";
    set.ReadTextField("a", value);
    EXPECT_EQ(value, "kept");
}

// The table's name is a program text; the message must not read it as UTF-8.
TEST_F(RecordSetTest, AMissingTableIsNamedAsItIsWritten) {
    MakeFile();
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    RecordSet set(kWindow, "s");
    EXPECT_FALSE(set.OpenTable("没有的表"));
    // The message holds the table name exactly as it was passed.
    EXPECT_EQ(set.LastError(), "缺少表 没有的表");
}

TEST_F(RecordSetTest, ModifyAndDeleteWorkOnTheCurrentRecordOnly) {
    MakeFile();
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    Add("same", "1");
    Add("same", "1");
    RecordSet set(kWindow, "s");
    // Both records match, and only the first, which is current after the open, is changed.
    set.OpenTableWhere("t", "a='same'");
    ASSERT_TRUE(set.WriteTextField("b", "changed"));
    ASSERT_TRUE(set.StoreRecord());
    EXPECT_EQ(Select("a='same'"), (Texts{"changed", "1"}));
    set.OpenTableWhere("t", "a='same' AND b='1'");
    set.MoveFirstRecord();
    EXPECT_TRUE(set.DeleteCurrentRecord());
    // The delete is checked on disk right after StoreRecord.
    EXPECT_TRUE(set.StoreRecord());
    EXPECT_EQ(Select("a='same'"), Texts{"changed"});
    EXPECT_EQ(Raw(m_path).Count("SELECT count(*) FROM t"), 1);  // on disk at once
}

TEST_F(RecordSetTest, ReopenDropsUnstoredChanges) {
    MakeFile();
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    Add("a", "1");
    RecordSet set(kWindow, "s");
    set.OpenTable("t");
    set.WriteTextField("b", "unsaved");
    // Reopening before StoreRecord discards the pending write; with nothing pending, the store
    // succeeds without changing anything.
    set.OpenTable("t");
    EXPECT_TRUE(set.StoreRecord());
    EXPECT_EQ(Select("a='a'"), Texts{"1"});
}

TEST_F(RecordSetTest, RecordGoneSinceTheOpenIsNotStored) {
    MakeFile();
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    Add("a", "1");
    RecordSet set(kWindow, "s");
    set.OpenTable("t");
    // Another connection removes the record after the set has read it.
    Raw(m_path).Exec("DELETE FROM t");
    ASSERT_TRUE(set.WriteTextField("b", "2"));
    // The write is accepted by the set, but storing fails because the row it refers to no longer
    // exists.
    EXPECT_FALSE(set.StoreRecord());
    EXPECT_FALSE(set.DeleteCurrentRecord());
}

// Writes that cannot reach the file report failure and leave it as it was.
struct WriteFault {
    const char* fault;
    // hold runs on the second connection before the set tries to write.
    std::function<void(Raw& other)> hold;
    // When true, read-only is forced before the connect.
    bool readOnly;
};

class RecordSetWriteFault : public RecordSetTest,
                            public ::testing::WithParamInterface<WriteFault> {};

TEST_P(RecordSetWriteFault, ReportsFailureAndLeavesNothing) {
    const WriteFault& c = GetParam();
    MakeFile();
    record_set_testing::ForceReadOnly(c.readOnly);
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    // The row is inserted through a raw connection, so even the read-only case has one record to
    // change and delete.
    Raw(m_path).Exec("INSERT INTO t VALUES ('keep', '1', '2012-03-05')");
    Raw other(m_path);
    if (c.hold) c.hold(other);

    RecordSet set(kWindow, "s");
    ASSERT_TRUE(set.OpenTable("t")) << c.fault;  // still lists
    EXPECT_EQ(set.GetRecordCount(), 1);
    // Append, change and delete are each tried on a fresh open, and each is expected to fail.
    set.AppendRecord();
    ASSERT_TRUE(set.WriteTextField("a", "new"));
    EXPECT_FALSE(set.StoreRecord()) << c.fault;
    set.OpenTable("t");
    ASSERT_TRUE(set.WriteTextField("b", "2"));
    EXPECT_FALSE(set.StoreRecord()) << c.fault;
    set.OpenTable("t");
    EXPECT_FALSE(set.DeleteCurrentRecord()) << c.fault;

    // This ends the write lock in the first case. In the other cases no transaction is open and
    // the failure is ignored.
    other.Exec("ROLLBACK");
    EXPECT_EQ(other.Count("SELECT count(*) FROM t"), 1) << c.fault;
    EXPECT_EQ(other.Count("SELECT count(*) FROM t WHERE b='1'"), 1) << c.fault;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordSetWriteFault,
    ::testing::Values(WriteFault{"another connection holds the write lock",
                                 [](Raw& other) { ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE")); },
                                 false},
                      WriteFault{"read-only file", {}, true},
                      WriteFault{"write fails part-way",
                                 [](Raw& other) {
                                     // The triggers raise an error after each insert, update and
                                     // delete on t, so each write fails while it is being done.
                                     ASSERT_TRUE(
                                         other.Exec("CREATE TRIGGER fail_insert AFTER INSERT ON t "
                                                    "BEGIN SELECT RAISE(FAIL, 'disk full'); END;"
                                                    "CREATE TRIGGER fail_update AFTER UPDATE ON t "
                                                    "BEGIN SELECT RAISE(FAIL, 'disk full'); END;"
                                                    "CREATE TRIGGER fail_delete AFTER DELETE ON t "
                                                    "BEGIN SELECT RAISE(FAIL, 'disk full'); END;"));
                                 },
                                 false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(RecordSetTest, ExclusiveLockFailsTheOpen) {
    MakeFile();
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    Add("a", "1");
    Raw other(m_path);
    // An exclusive lock keeps readers out too, so after the 100 ms wait the open fails and the set
    // stays empty.
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
    RecordSet set(kWindow, "s");
    EXPECT_FALSE(set.OpenTable("t"));
    EXPECT_EQ(set.GetRecordCount(), 0);
    other.Exec("ROLLBACK");
    // After the lock is released, the same set opens normally.
    EXPECT_TRUE(set.OpenTable("t"));
    EXPECT_EQ(set.GetRecordCount(), 1);
}

TEST_F(RecordSetTest, ReopeningTheSameQuerySeesAnotherConnectionsWrites) {
    MakeFile();
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    Add("a", "1");
    EXPECT_EQ(Select("a='a'"), Texts{"1"});
    // The update by another connection shows up when the same condition is opened again.
    Raw(m_path).Exec("UPDATE t SET b='2'");
    EXPECT_EQ(Select("a='a'"), Texts{"2"});
}

// The rows of a large read go on a thread of their own when the next open lets them go, while the
// next read is under way, and never while another set still reads them.
TEST_F(RecordSetTest, ALargeReadLetGoStaysWithASetThatStillReadsIt) {
    MakeFile();
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    const int records = 60000;
    // A recursive query inserts 60000 rows with a from a1 to a60000 in order, which the final loop
    // checks.
    ASSERT_TRUE(Raw(m_path).Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(records) + ") INSERT INTO t SELECT 'a' || i, 'b', '2012-03-05' FROM n"));
    // A second set is bound to the same connection, so both sets read through "c".
    BindRecordSet(kWindow, "other", "c");
    RecordSet other(kWindow, "other");
    RecordSet set(kWindow, "s");
    ASSERT_TRUE(other.OpenTable("t"));
    ASSERT_TRUE(set.OpenTable("t"));  // the same rows again
    for (int round = 0; round < 2; ++round) {
        // Each reopen with a condition lets the 60000-row read go while the set other still reads
        // it, twice over.
        ASSERT_TRUE(set.OpenTableWhere("t", "a='a7'"));
        EXPECT_EQ(set.GetRecordCount(), 1);
        ASSERT_TRUE(set.OpenTable("t"));
        EXPECT_EQ(set.GetRecordCount(), records);
    }
    ASSERT_EQ(other.GetRecordCount(), records);
    // The set other must still see every row in order; the loop stops at the first mismatch so
    // that a failure is reported once.
    for (int i = 1; i <= records; ++i) {
        Text a;
        other.ReadTextField("a", a);
        if (a != "a" + ToText(i)) {
            ADD_FAILURE() << "record " << i << " reads " << TextToUtf8Bytes(a);
            break;
        }
        other.MoveNextRecord();
    }
}

}  // namespace
