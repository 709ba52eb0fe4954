// The batch save killed at random moments: wherever the program dies, Record.mdb is still a sound
// database and each typed row is in it whole or not at all, and the program's own next start
// lists it. The save runs in a child program (tests/children) that is killed outright, as a crash
// or a power cut would stop it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "children/batch_save_rows.h"
#include "children/database_header.h"
#include "ledger/ledger_record.h"
#include "ledger_rows.h"
#include "ledger_window.h"
#include "platform/forms/qt_text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 50;
// Rows already in the ledger: the grid's cells then offer pick lists, as over a ledger in use,
// and a kill must leave these alone too.
const std::vector<Texts> kEarlierRows = {
    {"旧客户甲", "上海市", "13900000001", "5", "快递一", "021-1", "OLD1", "2011-05-06"},
    {"旧客户乙", "广州市", "13900000002", "6.5", "快递二", "020-2", "OLD2", "2011-05-07"},
    {"旧客户丙", "深圳市", "13900000003", "7", "快递三", "0755-3", "OLD3", "2011-05-08"},
};

fs::path ChildProgram() {
    return fs::canonical("/proc/self/exe").parent_path() / "batch_save_child";
}

struct ChildRun {
    bool ready = false;      // the child got as far as the click that saves
    bool finished = false;   // the save returned, in a run left alone
    bool killed = false;     // the kill ended it
    int exitCode = -1;       // when it ended by itself
    Clock::duration span{};  // from the click to the save's return, when not killed
};

// Runs the child over folder; with killAfter, kills it that long after it reports the click.
ChildRun RunChild(const fs::path& folder, std::optional<Clock::duration> killAfter,
                  const char* option = nullptr) {
    ChildRun run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = ChildProgram().string();
    const std::string folderArg = folder.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folderArg.c_str()),
                    const_cast<char*>(option), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    const auto next = [&] {
        char c = 0;
        ssize_t n;
        while ((n = ::read(out[0], &c, 1)) < 0 && errno == EINTR) {
        }
        return n == 1 ? c : '\0';
    };
    run.ready = next() == 'R';
    const Clock::time_point clicked = Clock::now();
    if (run.ready && killAfter) {
        std::this_thread::sleep_until(clicked + *killAfter);
        // Not yet waited for, so the pid is still this child's even when it has just ended.
        ::kill(pid, SIGKILL);
    } else if (run.ready) {
        run.finished = next() == 'D';
        run.span = Clock::now() - clicked;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

struct Db {
    sqlite3* db = nullptr;
    explicit Db(const fs::path& path) {
        // Read-write: a transaction the kill cut off is rolled back from its journal on open.
        // The program's own open has been tried on the file as the kill left it by then.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Db() { sqlite3_close_v2(db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
};

void WriteEarlierRows(const fs::path& path) {
    const Db file(path);
    ASSERT_NE(file.db, nullptr);
    for (const Texts& row : kEarlierRows) {
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(file.db, "INSERT INTO daishou VALUES (?,?,?,?,?,?,?,?)", -1,
                                     &insert, nullptr),
                  SQLITE_OK);
        for (int c = 0; c < 8; ++c) {
            const std::string utf8 = TextToUtf8Bytes(row[static_cast<std::size_t>(c)]);
            sqlite3_bind_text(insert, c + 1, utf8.c_str(), static_cast<int>(utf8.size()),
                              SQLITE_TRANSIENT);
        }
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
}

// What a killed save left: the integrity check's verdict and every row, a NULL cell as nullopt.
struct Left {
    Texts integrity;
    std::vector<std::vector<std::optional<Text>>> rows;
};

Left ReadLeft(const fs::path& path) {
    Left left;
    const Db file(path);
    if (!file.db) return left;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(file.db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* verdict = sqlite3_column_text(s, 0);
            left.integrity.push_back(verdict ? reinterpret_cast<const char*>(verdict) : "");
        }
    }
    sqlite3_finalize(s);
    s = nullptr;
    if (sqlite3_prepare_v2(file.db, "SELECT * FROM daishou ORDER BY rowid", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_column_count(s) == 8) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::optional<Text>> row;
            for (int c = 0; c < 8; ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_NULL) {
                    row.emplace_back();
                } else {
                    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                    row.emplace_back(Utf8BytesToText(std::string_view(
                        bytes, static_cast<std::size_t>(sqlite3_column_bytes(s, c)))));
                }
            }
            left.rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(s);
    return left;
}

// A row's cells in one UTF-8 line, for comparing and for the failure message.
std::string Shown(const std::vector<std::optional<Text>>& row) {
    std::string text;
    for (const auto& cell : row)
        text += (text.empty() ? "" : " | ") + (cell ? TextToUtf8Bytes(*cell) : "<NULL>");
    return text;
}
std::string Shown(const Texts& typed) {
    return Shown(std::vector<std::optional<Text>>(typed.begin(), typed.end()));
}

// Runs the child over each folder, killing it kills[i] after its click (nullopt: left alone),
// kParallel at a time: a save spends most of its span waiting on the disk, so side by side the
// runs take a fraction of the time.
constexpr int kParallel = 5;
std::vector<ChildRun> RunChildren(const std::vector<fs::path>& folders,
                                  const std::vector<std::optional<Clock::duration>>& kills) {
    std::vector<ChildRun> runs(folders.size());
    std::atomic<std::size_t> next = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < kParallel; ++w)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < folders.size();)
                runs[i] = RunChild(folders[i], kills[i]);
        });
    for (std::thread& worker : workers) worker.join();
    return runs;
}

// Folders named name1, name2… each with its own copy of the ledger.
std::vector<fs::path> Folders(const fs::path& base, const std::string& name, int count,
                              const fs::path& ledger) {
    std::vector<fs::path> folders;
    for (int k = 1; k <= count; ++k) {
        folders.push_back(base / (name + std::to_string(k)));
        fs::create_directory(folders.back());
        fs::copy_file(ledger, folders.back() / "Record.mdb");
    }
    return folders;
}

// Each stored batch row must be one typed row with all its cells, and there only once; the
// earlier rows must stay as they were. Gives the typed rows' numbers in stored order.
std::vector<int> ExpectWholeRows(const Left& left) {
    std::vector<int> stored;
    EXPECT_EQ(left.integrity, Texts{"ok"});
    if (left.rows.size() < kEarlierRows.size()) {
        ADD_FAILURE() << "only " << left.rows.size() << " rows left";
        return stored;
    }
    for (std::size_t r = 0; r < kEarlierRows.size(); ++r)
        EXPECT_EQ(Shown(left.rows[r]), Shown(kEarlierRows[r]));
    std::map<Text, int> typedRow;  // waybill number to the row that typed it
    for (int i = 0; i < kBatchSaveRows; ++i) typedRow[BatchSaveRow(i)[6]] = i;
    std::set<int> seen;
    for (std::size_t r = kEarlierRows.size(); r < left.rows.size(); ++r) {
        const auto& row = left.rows[r];
        const auto found = row[6] ? typedRow.find(*row[6]) : typedRow.end();
        if (found == typedRow.end()) {
            ADD_FAILURE() << "a row that is no typed row: " << Shown(row);
            continue;
        }
        EXPECT_EQ(Shown(row), Shown(BatchSaveRow(found->second)))
            << "not the row typed as row " << found->second + 1;
        EXPECT_TRUE(seen.insert(found->second).second)
            << "row " << found->second + 1 << " stored twice";
        stored.push_back(found->second);
    }
    return stored;
}

// The header's page count against the file's size, read from the bytes as they lie.
bool HeaderCountsMissingPages(const fs::path& path) {
    unsigned char header[100] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && ::pread(fd, header, sizeof header, 0) == sizeof header;
    if (fd >= 0) ::close(fd);
    return read && CountedFileBytes(header) > fs::file_size(path);
}

class BatchSaveKilled : public LedgerWindowTest {
protected:
    // The folders of the runs, and beside them the ledger each starts from: the earlier rows.
    void SetUp() override {
        LedgerWindowTest::SetUp();
        ASSERT_TRUE(fs::exists(ChildProgram())) << ChildProgram();
        ASSERT_TRUE(m_runs.isValid());
        const fs::path ledger = fs::path(m_runs.path().toStdString()) / "template.mdb";
        ASSERT_TRUE(CreateLedgerFile(FromQString(QString::fromStdString(ledger.string()))));
        WriteEarlierRows(ledger);
    }

    // What the program itself makes of a folder as a kill left it: its own connect, which must
    // take the file without a word (the strict session fails on any message box), then its list.
    std::vector<std::string> ListedByTheProgram(const fs::path& folder) {
        SetProgramFolderForTests(FromQString(QString::fromStdString(folder.string())));
        EXPECT_TRUE(ConnectLedgerDatabase());
        ListFilter.clear();
        RefreshLedgerList();
        SetProgramFolderForTests(Folder());
        std::vector<std::string> shown;
        for (const Texts& row : ListedRows()) shown.push_back(Shown(row));
        return shown;
    }
    static std::vector<std::string> ShownRows(const Left& left) {
        std::vector<std::string> shown;
        for (const auto& row : left.rows) shown.push_back(Shown(row));
        return shown;
    }

    QTemporaryDir m_runs;
};

// The one moment of a save that refused the ledger at every later start: the first page of a
// growing commit written, the file not yet grown, the journal that undoes it beside the file.
TEST_F(BatchSaveKilled, ACommitCutOffAsTheFileGrowsStillOpens) {
    const fs::path base = m_runs.path().toStdString();
    const fs::path ledger = base / "template.mdb";
    const fs::path folder = Folders(base, "cut", 1, ledger)[0];

    const ChildRun run = RunChild(folder, std::nullopt, "--cut-off-as-the-file-grows");
    ASSERT_TRUE(run.ready) << "the child ended before its save";
    ASSERT_EQ(run.exitCode, kCutOff) << "no commit of the save grew the file";
    ASSERT_TRUE(fs::exists(folder / "Record.mdb-journal"));
    ASSERT_TRUE(HeaderCountsMissingPages(folder / "Record.mdb"));

    const std::vector<std::string> listed = ListedByTheProgram(folder);
    const Left left = ReadLeft(folder / "Record.mdb");
    const std::vector<int> stored = ExpectWholeRows(left);
    EXPECT_EQ(listed, ShownRows(left));
    EXPECT_EQ(listed.size(), kEarlierRows.size() + stored.size());
}

TEST_F(BatchSaveKilled, EveryRowIsStoredWholeOrNotAtAll) {
    const fs::path base = m_runs.path().toStdString();
    const fs::path ledger = base / "template.mdb";

    // Runs left alone, side by side as the killed ones will be: each stores every row in order,
    // and the longest gives the span the kill moments are drawn over.
    const std::vector<fs::path> whole = Folders(base, "whole", kParallel, ledger);
    const std::vector<ChildRun> unkilled =
        RunChildren(whole, std::vector<std::optional<Clock::duration>>(whole.size()));
    Clock::duration longest{};
    std::vector<int> allRows(kBatchSaveRows);
    std::iota(allRows.begin(), allRows.end(), 0);
    for (std::size_t k = 0; k < whole.size(); ++k) {
        SCOPED_TRACE("unkilled run " + std::to_string(k + 1));
        ASSERT_TRUE(unkilled[k].finished);
        ASSERT_EQ(unkilled[k].exitCode, 0);
        EXPECT_EQ(ExpectWholeRows(ReadLeft(whole[k] / "Record.mdb")), allRows);
        longest = std::max(longest, unkilled[k].span);
    }
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(longest);

    // A fixed seed: a failure comes back on the next run, at about the same moments.
    std::mt19937 random(20120305);
    std::uniform_int_distribution<long long> moment(0, span.count());
    std::vector<std::optional<Clock::duration>> kills;
    for (int k = 0; k < kRuns; ++k) kills.emplace_back(std::chrono::microseconds(moment(random)));
    const std::vector<fs::path> folders = Folders(base, "run", kRuns, ledger);
    const std::vector<ChildRun> runs = RunChildren(folders, kills);

    std::map<std::size_t, int> storedCounts;
    int finishedFirst = 0;
    int outOfOrder = 0;
    int leftJournal = 0;
    for (std::size_t k = 0; k < folders.size(); ++k) {
        SCOPED_TRACE("run " + std::to_string(k + 1));
        ASSERT_TRUE(runs[k].ready) << "the child ended before its save";
        if (!runs[k].killed) {
            // The save and the exit both beat the kill: it must have ended as a whole run does.
            EXPECT_EQ(runs[k].exitCode, 0);
            ++finishedFirst;
        }
        if (fs::exists(folders[k] / "Record.mdb-journal")) ++leftJournal;
        const std::vector<std::string> listed = ListedByTheProgram(folders[k]);
        const Left left = ReadLeft(folders[k] / "Record.mdb");
        EXPECT_EQ(listed, ShownRows(left));
        const std::vector<int> stored = ExpectWholeRows(left);
        if (stored != std::vector<int>(allRows.begin(), allRows.begin() + stored.size()))
            ++outOfOrder;
        ++storedCounts[stored.size()];
    }

    // The moments depend on the machine's speed, so what they hit is reported, not asserted.
    std::cout << "[ batch save ] the longest whole save took " << span.count() << " us; " << kRuns
              << " kills left, rows stored -> runs:";
    for (const auto& [stored, count] : storedCounts) std::cout << ' ' << stored << "->" << count;
    std::cout << "\n[ batch save ] runs that ended before the kill: " << finishedFirst
              << "; a journal left behind: " << leftJournal
              << "; stored rows not the typed rows' first ones in order: " << outOfOrder
              << std::endl;
}

}  // namespace
