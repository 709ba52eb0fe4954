// What the start-up connect says about a ledger file that it cannot use, and a ledger that
// another program holds locked.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "ledger_window.h"

namespace {

using runtime_testing::AnswerNextMessageBox;

// Another program's connection in the middle of a transaction that bars every reader.
std::unique_ptr<RawLedger> HoldLocked(const Text& path) {
    // The holder opens its own connection, and the exclusive transaction keeps other readers out
    // until the returned object is destroyed. EXPECT is used because a fatal gtest assertion
    // cannot appear in a function that returns a value.
    auto holder = std::make_unique<RawLedger>(path);
    EXPECT_TRUE(holder->Exec("BEGIN EXCLUSIVE"));
    return holder;
}

// One row named 甲, so a refresh that succeeds after a release lists exactly that name. A failed
// ASSERT here leaves only this helper, not the calling test.
void MakeGoodLedger(const Text& path) {
    ASSERT_TRUE(CreateLedgerFile(path));
    ASSERT_TRUE(
        RawLedger(path).Exec("INSERT INTO daishou (客户名称, 日期) VALUES ('甲', "
                             "'2012-03-05')"));
}

struct FileCase {
    const char* name;
    // May be empty, as in the missing case. Otherwise it builds the file at the path and returns a
    // holder to keep alive, or nullptr.
    std::function<std::unique_ptr<RawLedger>(const Text& path)> make;
    const char* says;
};

class LedgerFileMessage : public LedgerWindowTest,
                          public ::testing::WithParamInterface<FileCase> {};

TEST_P(LedgerFileMessage, SaysWhatIsWrong) {
    const FileCase& c = GetParam();
    // Kept until the test ends, so a lock stays held through both the connect and the refresh.
    const std::unique_ptr<RawLedger> holder = c.make ? c.make(m_path) : nullptr;
    // Queues one answer, for the single message box the failed connect is expected to show.
    AnswerNextMessageBox();
    EXPECT_FALSE(ConnectLedgerDatabase());
    RefreshLedgerList();  // as the start-up road does next: no second message
    ASSERT_EQ(Messages().size(), 1u);
    const Text text = Messages()[0];
    // Every message must contain the ledger's path and the case's own text, and must not contain
    // the word "database".
    EXPECT_NE(text.find(m_path), Text::npos) << text;
    EXPECT_NE(text.find(c.says), Text::npos) << text;
    EXPECT_EQ(text.find("database"), Text::npos) << text;
    // Nothing is listed after any of the failures.
    EXPECT_TRUE(Names().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LedgerFileMessage,
    ::testing::Values(FileCase{"locked",
                               [](const Text& p) {
                                   // A valid ledger with a row, so only the lock can make the
                                   // connect fail.
                                   MakeGoodLedger(p);
                                   return HoldLocked(p);
                               },
                               "正被其他程序使用"},
                      FileCase{"folder",
                               [](const Text& p) {
                                   // A directory stands at the ledger path.
                                   std::filesystem::create_directory(TextToUtf8Bytes(p));
                                   return nullptr;
                               },
                               "是一个文件夹"},
                      FileCase{"fifo",
                               [](const Text& p) {
                                   // A named pipe, mode 0600, stands at the ledger path: it exists
                                   // but is not a regular file.
                                   EXPECT_EQ(::mkfifo(TextToUtf8Bytes(p).c_str(), 0600), 0);
                                   return nullptr;
                               },
                               "不是普通文件"},
                      FileCase{"not_a_database",
                               [](const Text& p) {
                                   // 2048 bytes of 'J': a non-empty file whose content is not a
                                   // database.
                                   std::ofstream(TextToUtf8Bytes(p)) << std::string(2048, 'J');
                                   return nullptr;
                               },
                               "不是本软件的数据库"},
                      FileCase{"missing", {}, "找不到"}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the connect has failed on the lock, every refresh tries again. While the lock is held, each
// try adds one message; the refresh after the release lists the row and adds none.
TEST_F(LedgerWindowTest, LockedLedgerIsListedAtTheRefreshAfterRelease) {
    MakeGoodLedger(m_path);
    std::unique_ptr<RawLedger> holder = HoldLocked(m_path);
    AnswerNextMessageBox();
    EXPECT_FALSE(ConnectLedgerDatabase());
    RefreshLedgerList();
    // Still held: tried again, and said again.
    AnswerNextMessageBox();
    RefreshLedgerList();
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_NE(Messages()[1].find("正被其他程序使用"), Text::npos) << Messages()[1];
    EXPECT_TRUE(Names().empty());

    // Destroying the holder closes its connection and ends its exclusive transaction.
    holder.reset();
    RefreshLedgerList();
    EXPECT_EQ(Names(), Texts{"甲"});
    EXPECT_EQ(Messages().size(), 2u);
}

// Here the connect succeeds and the lock comes later. The refresh that meets it gives the same
// message and lists nothing; the next refresh after the release lists the row.
TEST_F(LedgerWindowTest, LedgerLockedAfterTheConnectIsListedOnceReleased) {
    MakeGoodLedger(m_path);
    ASSERT_TRUE(ConnectLedgerDatabase());
    RefreshLedgerList();
    // The lock is taken only after the first refresh has listed the ledger.
    std::unique_ptr<RawLedger> holder = HoldLocked(m_path);
    AnswerNextMessageBox();
    RefreshLedgerList();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("正被其他程序使用"), Text::npos) << Messages()[0];
    EXPECT_EQ(Messages()[0].find("database"), Text::npos) << Messages()[0];
    EXPECT_TRUE(Names().empty());

    holder.reset();
    RefreshLedgerList();
    EXPECT_EQ(Names(), Texts{"甲"});
}

}  // namespace
