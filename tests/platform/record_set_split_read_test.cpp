// A scan of a large table is read in parts over several connections at once. The parts must
// give exactly the rows of one read, as one snapshot, of the file the set is connected to.
#include <sqlite3.h>
#include <unistd.h>

#include <tuple>
#include <vector>

#include "platform/data/record_set.h"
#include "platform/text/encoding.h"
#include "support/runtime_fixture.h"

namespace {

const Text kWindow = "W";
const Texts kFields = {"a", "b", "日期"};
using Record = std::tuple<std::string, std::string, std::string, bool>;

class SplitReadTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        m_path = Folder() + "/Record.mdb";
        ASSERT_TRUE(MakeFile(m_path, 1));
        ASSERT_EQ(sqlite3_open(TextToUtf8Bytes(m_path).c_str(), &m_db), SQLITE_OK);
    }
    void TearDown() override {
        record_set_testing::SetSplitRead(20000, 0);
        record_set_testing::SetSplitReadPause({});
        sqlite3_close(m_db);
        RuntimeTest::TearDown();
    }

    // 600 records, some gone, with Chinese, blanks, empty and null cells and stored values that
    // do not read back; seed varies the texts.
    static bool MakeFile(const Text& path, int seed) {
        if (!CreateDatabaseFile(path, {{"t",
                                        {{"a"}, {"b"}, {"日期"}},
                                        {{"t_a", "a", true}, {"t_date", "日期", false}}}})) {
            return false;
        }
        sqlite3* db = nullptr;
        sqlite3_open(TextToUtf8Bytes(path).c_str(), &db);
        bool made = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, TextToUtf8Bytes("INSERT INTO t VALUES (?, ?, ?)").c_str(), -1,
                           &insert, nullptr);
        for (int i = 0; i < 600; ++i) {
            const std::string names[] = {TextToUtf8Bytes("王芳"), TextToUtf8Bytes("李 明"),
                                         "abc", "", std::string("x\0y", 3), "\xFF", "O'Brien"};
            const std::string a = names[(i + seed) % 7] + std::to_string(i % 13);
            const std::string b = i % 5 == 0 ? "" : TextToUtf8Bytes("杭州市" + ToText(i * seed));
            const std::string date = "2024-0" + std::to_string(1 + i % 9) + "-1" +
                                     std::to_string(i % 10);
            sqlite3_bind_text(insert, 1, a.data(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
            if (i % 11 == 0) {
                sqlite3_bind_null(insert, 2);
            } else if (i % 17 == 0) {
                sqlite3_bind_blob(insert, 2, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_text(insert, 2, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            }
            sqlite3_bind_text(insert, 3, date.data(), static_cast<int>(date.size()),
                              SQLITE_TRANSIENT);
            made = made && sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        made = made &&
               sqlite3_exec(db, "DELETE FROM t WHERE rowid % 7 = 3 OR rowid BETWEEN 200 AND 260",
                            nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return made;
    }

    // Every record as read, with whether it all reads back exactly; a fresh connection each
    // time, so that no earlier read's rows are found again.
    std::vector<Record> ReadAll(const Text& condition) {
        EXPECT_EQ(ConnectAccessDatabase(kWindow, "c", m_path).status, ConnectStatus::Connected);
        BindRecordSet(kWindow, "s", "c");
        return ReadAgain(condition);
    }
    std::vector<Record> ReadAgain(const Text& condition) {
        RecordSet set(kWindow, "s");
        EXPECT_TRUE(condition.empty() ? set.OpenTable("t") : set.OpenTableWhere("t", condition));
        std::vector<Record> read;
        for (int i = set.GetRecordCount(); i > 0; --i) {
            Texts cells(kFields.size());
            bool exact = true;
            for (std::size_t c = 0; c < kFields.size(); ++c) {
                exact = set.ReadTextField(kFields[c], cells[c]) && exact;
            }
            read.emplace_back(cells[0], cells[1], cells[2], exact);
            set.MoveNextRecord();
        }
        set.CloseRecordSet();
        return read;
    }

    // The condition's records read at once, then in parts; how many times it was split.
    int ReadBothWays(const Text& condition, std::vector<Record>* whole,
                     std::vector<Record>* parts) {
        record_set_testing::SetSplitRead(1000000, 0);
        *whole = ReadAll(condition);
        int splits = 0;
        record_set_testing::SetSplitReadPause([&] { ++splits; });
        record_set_testing::SetSplitRead(1, 4);
        *parts = ReadAll(condition);
        record_set_testing::SetSplitReadPause({});
        return splits;
    }

    Text m_path;
    sqlite3* m_db = nullptr;
};

TEST_F(SplitReadTest, PartsGiveTheRowsOfOneRead) {
    const struct {
        Text condition;
        int splits;  // scans of the whole table
    } cases[] = {
        {"", 1},
        {"a like '%王%'", 1},
        // Read as the whole table, then, as that holds a BLOB, as itself.
        {"a like '%' or b like '%州%'", 2},
        {"a like '%o%' and b like '%1%'", 1},
        {"b = ''", 1},
        {"a like '%没有%'", 1},
        {"a like 'abc%'", 0},
        {"日期 >= #2024-03-01# and 日期 <= #2024-05-30#", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        std::vector<Record> whole;
        std::vector<Record> parts;
        EXPECT_EQ(ReadBothWays(c.condition, &whole, &parts), c.splits);
        EXPECT_EQ(parts, whole);
        EXPECT_EQ(whole.empty(), c.condition == "a like '%没有%'");
    }
}

// A condition of "like" a run of "%" selects every record but one with a BLOB value, which SQLite
// never finds "like" anything. It is read as the whole table, and shares that read with an open
// without a condition, only while the table holds no BLOB; either way each open gives the rows
// that SQLite selects for it.
TEST_F(SplitReadTest, ARunOfPercentSignsTakesTheWholeTableOnlyWithoutBlobs) {
    ASSERT_EQ(sqlite3_exec(m_db, "INSERT INTO t VALUES (5, 1.5, NULL)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    record_set_testing::SetSplitRead(1, 4);
    const Text condition = "a like '%' and b like '%%'";
    for (const bool blobs : {true, false}) {
        SCOPED_TRACE(blobs ? "with BLOB values" : "without");
        if (!blobs) {
            ASSERT_EQ(sqlite3_exec(m_db, "DELETE FROM t WHERE typeof(b) = 'blob'", nullptr,
                                   nullptr, nullptr),
                      SQLITE_OK);
        }
        const std::vector<Record> selected = ReadAll(condition);
        const std::vector<Record> whole = ReadAll({});
        EXPECT_EQ(selected.size() < whole.size(), blobs);
        int reads = 0;
        record_set_testing::SetSplitReadPause([&] { ++reads; });
        EXPECT_EQ(ReadAgain(condition), selected);
        EXPECT_EQ(reads, blobs ? 1 : 0) << "after the whole table";
        EXPECT_EQ(ReadAgain({}), whole);
        EXPECT_EQ(reads, blobs ? 2 : 0) << "the whole table after the condition";
        EXPECT_EQ(ReadAgain(condition), selected);
        record_set_testing::SetSplitReadPause({});
    }
}

// A writer that comes to commit while the parts are read waits, and keeps the readers of the
// parts out: the main connection reads their parts, and no part sees the new record.
TEST_F(SplitReadTest, AWriterWaitingToCommitIsSeenByNoPart) {
    std::vector<Record> before;
    std::vector<Record> unused;
    ReadBothWays({}, &before, &unused);
    int commit = SQLITE_OK;
    record_set_testing::SetSplitReadPause([&] {
        sqlite3_busy_timeout(m_db, 0);
        sqlite3_exec(m_db, "BEGIN IMMEDIATE; INSERT INTO t VALUES ('new', 'new', '2024-01-01')",
                     nullptr, nullptr, nullptr);
        commit = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    });
    EXPECT_EQ(ReadAll({}), before);
    EXPECT_EQ(commit, SQLITE_BUSY);
    ASSERT_EQ(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    record_set_testing::SetSplitReadPause({});
    const std::vector<Record> after = ReadAll({});
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(std::get<0>(after.back()), "new");
}

// A file put in the place of the connected one is not read: the connection still has the one
// it opened.
TEST_F(SplitReadTest, AFileSwappedInAfterTheConnectIsNotRead) {
    std::vector<Record> original;
    std::vector<Record> unused;
    ReadBothWays({}, &original, &unused);
    ReadAll({});
    const Text other = Folder() + "/Other.mdb";
    ASSERT_TRUE(MakeFile(other, 2));
    ASSERT_EQ(::rename(TextToUtf8Bytes(other).c_str(), TextToUtf8Bytes(m_path).c_str()), 0);
    int splits = 0;
    record_set_testing::SetSplitReadPause([&] { ++splits; });
    EXPECT_EQ(ReadAgain("a like '%'"), ReadAgain({}));
    EXPECT_EQ(ReadAgain({}), original);
    EXPECT_EQ(splits, 0);
}

}  // namespace
