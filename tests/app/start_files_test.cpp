// The small files of the start-up road when something else stands in their place: a pipe where
// a lock file or the use-time file should be, and the leftovers of a write that was killed.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/program_entry.h"
#include "app/program_folder_test.h"
#include "ledger/ledger_list.h"
#include "platform/forms/application.h"

using namespace runtime_testing;

namespace {

// A pipe in the program folder. Opening a pipe to read waits for a writer, which would hang the
// start for ever; this writer side lets any such reader go on, and tells that one was there.
class PipeInTheFolder {
public:
    explicit PipeInTheFolder(const Text& path) : m_path(path) {
        EXPECT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
        m_writer = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~PipeInTheFolder() { Stop(); }
    // Whether the program opened the pipe at all.
    bool Opened() {
        Stop();
        return m_opened;
    }
    bool StillAPipe() const {
        struct stat status {};
        return ::lstat(m_path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
    }

private:
    void Stop() {
        m_stop = true;
        if (m_writer.joinable()) m_writer.join();
    }

    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_writer;
};

class StartFiles : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // Not the first start: no greeting.
        ASSERT_TRUE(WriteIniValue(Folder() + "/Record.ini", "1", "Number of times", "3"));
    }

    // Runs the program with the user logging in; mainActions run on the shown main window
    // before the program ends. True when the main window showed.
    bool RunLoggingIn(Handler mainActions = {}) {
        AnswerWindow("LoginWindow", [] { test_users::LogIn(0, "793"); });
        bool shown = false;
        AnswerWindow("MainWindow", [&, mainActions] {
            shown = true;
            if (mainActions) mainActions();
            EndProgram();
        });
        RunProgramInRuntime(RunProgram);
        return shown;
    }
};

TEST_F(StartFiles, APipeForTheStartLockIsNamedAndTheProgramGoesOn) {
    const Text path = Folder() + "/Start.ini";
    PipeInTheFolder pipe(path);
    AnswerNextMessageBox();
    EXPECT_TRUE(RunLoggingIn());
    EXPECT_FALSE(pipe.Opened());
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_NE(MessageBoxes()[0].text.find(path), Text::npos);
    EXPECT_EQ(MessageBoxes()[0].style, kWarningMessage);
}

TEST_F(StartFiles, APipeForTheInstanceLockIsNamedAndTheProgramEnds) {
    const Text path = Folder() + "/Edition.ini";
    PipeInTheFolder pipe(path);
    AnswerNextMessageBox();
    RunProgramInRuntime(RunProgram);  // ends before the login window can be used
    EXPECT_FALSE(pipe.Opened());
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_NE(MessageBoxes()[0].text.find(path), Text::npos);
    EXPECT_EQ(MessageBoxes()[0].style, kWarningMessage);
    EXPECT_EQ(ReadIniValue(Folder() + "/Record.ini", "1", "Number of times"), "3");
}

TEST_F(StartFiles, APipeForTheUseTimeFileIsNamedInItsLabelAtEveryRefresh) {
    PipeInTheFolder pipe(Folder() + "/recording.ini");
    Text shownAtStart, shownLater;
    EXPECT_TRUE(RunLoggingIn([&] {
        shownAtStart = Unit("MainWindow", "标签19").Caption();
        RefreshLedgerList();
        shownLater = Unit("MainWindow", "标签19").Caption();
        EXPECT_NE(Unit("MainWindow", "标签20").Caption(), "");
    }));
    EXPECT_FALSE(pipe.Opened());
    EXPECT_TRUE(MessageBoxes().empty()) << "a refresh asks nobody";
    EXPECT_NE(shownAtStart.find("recording.ini"), Text::npos)
        << ToQString(shownAtStart).toStdString();
    EXPECT_EQ(shownLater, shownAtStart);
    EXPECT_TRUE(pipe.StillAPipe()) << "what stands there is not ours to replace";
}

// A process id that no process has: a child that has ended and been reaped.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(StartFiles, LeftoversOfKilledWritesGoAtStartAndNothingElse) {
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(::getppid());
    const std::filesystem::path folder = Folder();
    const char* const gone[] = {".recording.ini.tmp{ended}.0", ".recording.ini.tmp{ended}.17",
                                ".Record.ini.tmp{ended}.3"};
    const char* const kept[] = {
        ".recording.ini.tmp{running}.0",  // another copy is writing it now
        ".recording.ini.tmp{ended}",     ".recording.ini.tmp{ended}.1x",
        ".recording.ini.tmp.0",          "recording.ini.tmp{ended}.0",
        ".Record.mdb.tmp{ended}.0",      ".recording.ini.tmp{ended}.0.old",
    };
    const auto name = [&](std::string pattern) {
        for (const auto& [key, pid] : {std::pair{"{ended}", ended}, {"{running}", running}})
            if (const auto at = pattern.find(key); at != std::string::npos)
                pattern.replace(at, std::string(key).size(), pid);
        return folder / pattern;
    };
    for (const char* file : gone) std::ofstream(name(file)) << "left";
    for (const char* file : kept) std::ofstream(name(file)) << "left";

    EXPECT_TRUE(RunLoggingIn());

    for (const char* file : gone) EXPECT_FALSE(std::filesystem::exists(name(file))) << file;
    for (const char* file : kept) EXPECT_TRUE(std::filesystem::exists(name(file))) << file;
}

}  // namespace
