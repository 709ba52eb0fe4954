// The password record store and its hashes: record order, moves, finds, reads, lasting writes,
// refused files, and no password in clear.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include "platform/data/password_hash.h"
#include "platform/data/password_store.h"
#include "platform/files/files.h"
#include "platform/forms/qt_text.h"
#include "user_database.h"

namespace {

// Tests the password record store directly on sqlite files in a per-test temporary folder, and the
// hash functions on their own. The store is driven through global calls that act on a current
// database, chosen by alias, and a current record within it. Opening moves to record 1;
// GotoFirstPasswordRecord and SkipPasswordRecords move the record; FindPasswordRecord tests from
// the current record onward; reads and writes act on the current record. TearDown closes every
// database, so no alias or open file carries into the next test.
const Texts kFields = {"用户名", "密码"};

class PasswordStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override { CloseAllPasswordDatabases(); }

    Text PathOf(const char* name) const { return FromQString(m_dir.path()) + "/" + name; }

    // Runs sql (UTF-8, as the file holds it) on a fresh file, for contents the store itself never
    // writes.
    Text MakeWithSql(const char* name, const char8_t* sql) const {
        const Text path = PathOf(name);
        // sqlite3_open takes a UTF-8 file name, hence the conversion through QString.
        const QByteArray utf8 = ToQString(path).toUtf8();
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(utf8.constData(), &db), SQLITE_OK);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_EQ(sqlite3_exec(db, reinterpret_cast<const char*>(sql), nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        return path;
    }

    Text MakeUsers(const std::vector<Texts>& records) const {
        const Text path = PathOf("Cipher.edb");
        EXPECT_TRUE(CreatePasswordDatabase(path, kFields, records));
        return path;
    }

    Texts Names() const {
        Texts names;
        // GotoFirstPasswordRecord is true when a first record exists, and each skip is false once
        // past the last record, so every record is read once. "?" marks a name field that did not
        // read.
        for (bool more = GotoFirstPasswordRecord(); more; more = SkipPasswordRecords())
            names.push_back(ReadPasswordField("用户名").value_or("?"));
        return names;
    }

    QTemporaryDir m_dir;
};

TEST_F(PasswordStore, RecordsComeInRecordOrderFromRecordOne) {
    const Text path = MakeUsers({{"超级用户", "a"}, {"张三", "b"}, {"李四", "c"}});
    ASSERT_TRUE(OpenPasswordDatabase(path, "mima"));
    EXPECT_EQ(CountPasswordRecords(), 3);
    EXPECT_EQ(ReadPasswordField("用户名"), "超级用户");  // record 1 is current on open
    EXPECT_EQ(Names(), (Texts{"超级用户", "张三", "李四"}));
    // Past the last record nothing reads, and a skip stays there.
    EXPECT_FALSE(SkipPasswordRecords());
    EXPECT_EQ(ReadPasswordField("用户名"), std::nullopt);
    EXPECT_TRUE(GotoFirstPasswordRecord());
    // Skipping five from record 1 of three goes past the end, and the call reports false.
    EXPECT_FALSE(SkipPasswordRecords(5));
}

// Finding 超级用户 stays on record 1 (password "1"). Finding 张三 moves to record 2 ("2"). A second
// search for 张三 stays on record 2, because the current record is tested first. No record has the
// name 王五 or the empty name.
TEST_F(PasswordStore, FindTestsTheCurrentRecordFirstAndStopsAtTheFirstMatch) {
    const Text path = MakeUsers({{"超级用户", "1"}, {"张三", "2"}, {"张三", "3"}, {"李四", "4"}});
    ASSERT_TRUE(OpenPasswordDatabase(path, "mima"));
    const auto named = [](const Text& name) {
        return [name] { return ReadPasswordField("用户名") == name; };
    };
    EXPECT_TRUE(FindPasswordRecord(named("超级用户")));
    EXPECT_EQ(ReadPasswordField("密码"), "1");
    EXPECT_TRUE(FindPasswordRecord(named("张三")));
    EXPECT_EQ(ReadPasswordField("密码"), "2");
    EXPECT_TRUE(FindPasswordRecord(named("张三")));  // the current record qualifies again
    EXPECT_EQ(ReadPasswordField("密码"), "2");
    EXPECT_FALSE(FindPasswordRecord(named("王五")));
    GotoFirstPasswordRecord();
    EXPECT_FALSE(FindPasswordRecord(named("")));
}

TEST_F(PasswordStore, AWriteLastsWithoutAnyCloseAndTouchesOnlyTheCurrentRecord) {
    const Text path = MakeUsers({{"超级用户", "old"}, {"张三", "old"}});
    ASSERT_TRUE(OpenPasswordDatabase(path, "mima"));
    // Moves to record 2, so the write below touches only that record.
    SkipPasswordRecords();
    ASSERT_TRUE(WritePasswordField("密码", "新密码"));
    // A second opener of the file sees it at once.
    ASSERT_TRUE(OpenPasswordDatabase(path, "other"));
    SkipPasswordRecords();
    EXPECT_EQ(ReadPasswordField("密码"), "新密码");
    GotoFirstPasswordRecord();
    EXPECT_EQ(ReadPasswordField("密码"), "old");
    // A write to a field the table lacks is refused.
    EXPECT_FALSE(WritePasswordField("no such field", "x"));
}

// Two aliases on one file each keep their own position: mima stays on record 2 while other opens
// on record 1. Once mima is closed it cannot be selected, and with no database current the count
// reads 0.
TEST_F(PasswordStore, AliasesKeepTheirOwnCurrentRecord) {
    const Text path = MakeUsers({{"超级用户", "1"}, {"张三", "2"}});
    ASSERT_TRUE(OpenPasswordDatabase(path, "mima"));
    SkipPasswordRecords();
    ASSERT_TRUE(OpenPasswordDatabase(path, "other"));
    EXPECT_EQ(ReadPasswordField("用户名"), "超级用户");
    ASSERT_TRUE(SelectPasswordDatabase("mima"));
    EXPECT_EQ(ReadPasswordField("用户名"), "张三");
    ClosePasswordDatabase();
    EXPECT_FALSE(SelectPasswordDatabase("mima"));
    EXPECT_EQ(CountPasswordRecords(), 0);
    EXPECT_TRUE(SelectPasswordDatabase("other"));
    // Opening again under an alias starts afresh at record 1.
    SkipPasswordRecords();
    ASSERT_TRUE(OpenPasswordDatabase(path, "other"));
    EXPECT_EQ(ReadPasswordField("用户名"), "超级用户");
}

// The 密码 column is declared without a type, so sqlite keeps the integer, the NULL and the blob as
// stored. None of them reads as text; only the empty text '' reads, as "", which is distinct from
// nullopt.
TEST_F(PasswordStore, ValuesThatAreNotTextsDoNotRead) {
    const Text path = MakeWithSql(
        "odd.edb",
        u8"CREATE TABLE records (\"用户名\" TEXT, \"密码\"); "
        "INSERT INTO records VALUES ('甲', 793); INSERT INTO records VALUES ('乙', NULL); "
        "INSERT INTO records VALUES ('丙', x'00ff'); INSERT INTO records VALUES ('丁', '');");
    ASSERT_TRUE(OpenPasswordDatabase(path, "mima"));
    ASSERT_TRUE(HasPasswordField("密码"));
    EXPECT_EQ(ReadPasswordField("用户名"), "甲");
    EXPECT_EQ(ReadPasswordField("密码"), std::nullopt);
    SkipPasswordRecords();
    EXPECT_EQ(ReadPasswordField("密码"), std::nullopt);
    SkipPasswordRecords();
    EXPECT_EQ(ReadPasswordField("密码"), std::nullopt);
    SkipPasswordRecords();
    EXPECT_EQ(ReadPasswordField("密码"), "");
}

TEST_F(PasswordStore, FilesThatAreNoRecordDatabaseDoNotOpen) {
    // 4096 bytes of 'x' give a file that exists but is no sqlite database.
    QFile garbage(ToQString(PathOf("garbage.edb")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    const struct {
        const char* name;
        Text path;
    } cases[] = {
        {"missing file", PathOf("missing.edb")},
        {"not a database", PathOf("garbage.edb")},
        {"no record table", MakeWithSql("other.edb", u8"CREATE TABLE t (a TEXT)")},
        {"a folder", FromQString(m_dir.path())},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(OpenPasswordDatabase(c.path, "mima")) << c.name;
        EXPECT_EQ(CountPasswordRecords(), 0) << c.name;
        // Checked on every case, including the ones after the missing file, so no later open
        // creates it either.
        EXPECT_FALSE(FileExists(PathOf("missing.edb"))) << "an open must never create the file";
    }
}

TEST_F(PasswordStore, CreateNeverReplacesAFile) {
    const Text path = MakeUsers({{"超级用户", "1"}});
    // Refused because the file already exists; the names read back next show the first contents
    // are intact.
    EXPECT_FALSE(CreatePasswordDatabase(path, kFields, {{"别人", "2"}}));
    ASSERT_TRUE(OpenPasswordDatabase(path, "mima"));
    EXPECT_EQ(Names(), (Texts{"超级用户"}));
    // A record of the wrong width leaves nothing behind.
    EXPECT_FALSE(CreatePasswordDatabase(PathOf("bad.edb"), kFields, {{"only one"}}));
    EXPECT_FALSE(FileExists(PathOf("bad.edb")));
    QDir dir(m_dir.path());
    EXPECT_EQ(dir.entryList(QDir::Files).size(), 1) << "a half-built file was left";
}

TEST_F(PasswordStore, TheFileHoldsNoPasswordInClear) {
    const Text password = "Sesame-芝麻-42";
    const Text path = MakeUsers({{"超级用户", test_users::HashOf(password)}});
    const Bytes bytes = ReadWholeFile(path);
    const std::string content(bytes.begin(), bytes.end());
    ASSERT_FALSE(content.empty());
    // The raw bytes are searched for the password in the program's own text form, for a clear
    // prefix of it, and for its UTF-8 form.
    for (const Text& form : {password, Text("Sesame"), ToQString(password).toUtf8().toStdString()})
        EXPECT_EQ(content.find(form), std::string::npos) << "found in clear";
    ASSERT_TRUE(OpenPasswordDatabase(path, "mima"));
    EXPECT_TRUE(VerifyPassword(password, ReadPasswordField("密码").value_or("")));
}

// A hash begins with the argon2id prefix and verifies only the identical text. Changes in case, a
// trailing blank, a prefix, an empty text or an extra character all fail. Two hashes of one
// password differ, and the empty password hashes and verifies like any other.
TEST(PasswordHash, VerifiesOnlyTheExactBytes) {
    const Text hash = test_users::HashOf("Secret 中");
    ASSERT_TRUE(hash.starts_with("$argon2id$"));
    EXPECT_TRUE(VerifyPassword("Secret 中", hash));
    for (const char* typed : {"secret 中", "Secret 中 ", "Secret", "", "Secret 中中"})
        EXPECT_FALSE(VerifyPassword(typed, hash)) << typed;
    EXPECT_NE(HashPassword("Secret 中"), hash) << "each hash has its own salt";
    EXPECT_TRUE(VerifyPassword("", test_users::HashOf("")));
}

// Every stored value here must fail against 793: clear text, an empty field, damaged or lengthened
// hashes, another variant's prefix, and a hash whose stated costs the case name calls hanging.
TEST(PasswordHash, StoredValuesThatAreNoHashNeverVerify) {
    const Text good = test_users::HashOf("793");
    const Text hostileCost =
        "$argon2id$v=19$m=4194304,t=100000,p=1$FHSHOJxYhTCr1coAmzQhJQ$"
        "3pIFx8oISIe7Rguvy/imTpRJqZMCh1ZzRrZU9PiG374";
    const struct {
        const char* fault;
        Text stored;
    } cases[] = {
        {"clear password", "793"},
        {"empty field", ""},
        {"cut hash", good.substr(0, good.size() - 5)},
        {"hash with a zero byte", good.substr(0, 20) + Text(1, '\0') + good.substr(20)},
        {"hash too long", good + Text(200, 'A')},
        {"another algorithm", "$argon2i$" + good.substr(10)},
        {"costs that would hang the login", hostileCost},
    };
    for (const auto& c : cases) EXPECT_FALSE(VerifyPassword("793", c.stored)) << c.fault;
}

}  // namespace
