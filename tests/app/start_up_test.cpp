// The start-up road in a temporary program folder: the lock files, the login, the start count
// and its greeting, the maximised main window and the notice window; and the built program as
// its own process.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

#include <climits>
#include <filesystem>
#include <optional>

#include "accounts/user_database.h"
#include "app/globals.h"
#include "app/program_entry.h"
#include "app/program_folder_test.h"
#include "app/window_bindings.h"
#include "ledger/ledger_record.h"
#include "platform/data/password_store.h"
#include "platform/forms/application.h"

using namespace runtime_testing;

namespace {

// Drives the start-up path in a temporary program folder. Each test registers answers for the
// login and main windows, runs RunProgram in the runtime, and then checks the start count in
// Record.ini, the message boxes shown and the window placement. RunRoad expects the main window
// and ends the program from its handler. RunToLogin expects the run to stop at or before the
// login. The last tests run built executables as separate processes, found relative to this test
// binary.
const Text kGreeting = "您是第一次使用本软件，使用方法：双击图标即可！";

QWidget* OpenWindow(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == ToQString(name) && widget->isVisible()) return widget;
    return nullptr;
}

void LogInAsSuperUser() { test_users::LogIn(0, "793"); }

// Where the build put one of its programs, beside this test program's folder.
Text BuiltProgram(const char* relative) {
    // canonical resolves /proc/self/exe to the running test binary. The parent of its folder
    // serves as the base that relative paths such as app/ledger are joined to.
    const std::filesystem::path tests = std::filesystem::canonical("/proc/self/exe").parent_path();
    return (tests.parent_path() / relative).string();
}

class StartUp : public ProgramFolderTest {
protected:
    Text RecordIni() const { return Folder() + "/Record.ini"; }
    // A missing Record.ini reads as an empty value, which the first-start greeting check relies
    // on.
    Text StoredCount() const { return ReadIniValue(RecordIni(), "1", "Number of times"); }

    // Runs the program; the user logs in (or does loginActions), then mainActions run on the
    // shown main window, by default ending the program. True when the main window showed.
    bool RunRoad(Handler loginActions = LogInAsSuperUser, Handler mainActions = {}) {
        // The login answer is moved in. The main-window answer captures mainActions by value and
        // captures shown by reference, and shown is read after the run returns.
        AnswerWindow("LoginWindow", std::move(loginActions));
        bool shown = false;
        AnswerWindow("MainWindow", [&, mainActions] {
            shown = true;
            if (mainActions) mainActions();
            // EndProgram always follows the actions, so the run ends even when the actions leave
            // the window open.
            EndProgram();
        });
        EXPECT_EQ(RunProgramInRuntime(RunProgram), 0);
        return shown;
    }

    // A road that is to end at the login or before it; false when the main window showed.
    bool RunToLogin(Handler loginActions = {}) {
        // Without loginActions no answer is registered, for runs that are to end before any login
        // happens.
        if (loginActions) AnswerWindow("LoginWindow", std::move(loginActions));
        bool shown = false;
        // The result is true if RunProgram returned into this lambda, or if a main window is still
        // loaded afterwards.
        RunProgramInRuntime([&] {
            RunProgram();
            shown = true;
        });
        return shown || IsWindowLoaded("MainWindow");
    }
};

TEST_F(StartUp, CountsEachStartAndGreetsTheFirst) {
    // Each case names the stored count, whether a greeting must show and the count expected
    // afterwards. Zero or below, text that is not a number, and an empty value act like a missing
    // file: a greeting, then 1. Values at or beyond 2147483647, including 1e12, stay at 2147483647
    // instead of wrapping.
    const struct {
        const char* name;
        std::optional<Text> stored;  // nullopt: no Record.ini
        bool greets;
        Text next;
    } cases[] = {
        {"first start", std::nullopt, true, "1"},
        {"second start", "1", false, "2"},
        {"fourth start", "3", false, "4"},
        {"stored zero", "0", true, "1"},
        {"not a number", "abc", true, "1"},
        {"empty value", "", true, "1"},
        {"one below zero", "-1", true, "1"},
        {"far below zero", "-5", true, "1"},
        {"one below the top", "2147483646", false, "2147483647"},
        {"at the top", "2147483647", false, "2147483647"},
        {"beyond the int range", "99999999999", false, "2147483647"},
        {"in exponent form", "1e12", false, "2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first, so each case starts from its own value rather than the count
        // left by the previous case.
        QFile::remove(ToQString(RecordIni()));
        if (c.stored) {
            ASSERT_TRUE(WriteIniValue(RecordIni(), "1", "Number of times", *c.stored));
        }
        // Reports a failure for anything shown that has no registered answer, so an unexpected
        // greeting in a non-greeting case is caught.
        runtime_testing::BeginStrictSession([](const Text& what) {
            ADD_FAILURE() << "nobody expected " << ToQString(what).toStdString();
        });
        Text storedWhileGreeting = "?";
        // "?" stays in place if no greeting ever came to read the count.
        if (c.greets) AnswerNextMessageBox([&] { storedWhileGreeting = StoredCount(); });
        EXPECT_TRUE(RunRoad());
        EXPECT_EQ(StoredCount(), c.next);
        if (c.greets) {
            ASSERT_EQ(MessageBoxes().size(), 1u);
            EXPECT_EQ(MessageBoxes()[0], (MessageRecord{kGreeting, 0, ""}));
            // The greeting comes before the count is written.
            EXPECT_EQ(storedWhileGreeting, c.stored.value_or(""));
        } else {
            EXPECT_TRUE(MessageBoxes().empty());
        }
    }
}

// The raw bytes are searched for the section header [1] and the line Number of times=1, so the
// value must be written in exactly that ini form.
TEST_F(StartUp, FirstStartWritesTheCountInIniForm) {
    AnswerNextMessageBox();
    Text user;
    // CurrentUser is read while the program runs, before EndProgram.
    ASSERT_TRUE(RunRoad(LogInAsSuperUser, [&] { user = CurrentUser; }));
    const Bytes bytes = ReadWholeFile(RecordIni());
    const Text content(bytes.begin(), bytes.end());
    EXPECT_NE(content.find("[1]"), Text::npos) << content;
    EXPECT_NE(content.find("Number of times=1"), Text::npos) << content;
    EXPECT_EQ(user, "超级用户");
}

TEST_F(StartUp, EndingAtTheLoginLeavesRecordIniUntouched) {
    // Both ways out of the login, closing the window and clicking 退出, must leave no Record.ini and
    // show no message. After that, a stored 5 must stay byte for byte unchanged across a close.
    for (const char* way : {"close", "quit"}) {
        SCOPED_TRACE(way);
        const bool close = Text(way) == "close";
        EXPECT_FALSE(RunToLogin([close] {
            if (close)
                CloseByUser("LoginWindow");
            else
                Click("LoginWindow", "退出");
        }));
        EXPECT_FALSE(FileExists(RecordIni()));
        EXPECT_TRUE(MessageBoxes().empty());
    }
    ASSERT_TRUE(WriteIniValue(RecordIni(), "1", "Number of times", "5"));
    const Bytes before = ReadWholeFile(RecordIni());
    EXPECT_FALSE(RunToLogin([] { CloseByUser("LoginWindow"); }));
    EXPECT_EQ(ReadWholeFile(RecordIni()), before);
}

TEST_F(StartUp, AfterTheLoginTheMainWindowIsMaximisedAndTheNoticeSitsInTheScreenCorner) {
    // The notice sits 269 pixels in from the screen's right edge and 293 up from its bottom,
    // clamped to the screen's top-left. For example, 1024x768 gives 1024-269 = 755 and 768-293 =
    // 475. 200x150 gives -69 and -143, both clamped to 0. A screen at -1024,-200 gives -269 and
    // 275.
    const struct {
        int screenLeft, screenTop, width, height;
        int left, top;
    } screens[] = {
        {0, 0, 1024, 768, 755, 475},
        {0, 0, 1920, 1080, 1651, 787},
        {0, 0, 400, 300, 131, 7},
        {0, 0, 200, 150, 0, 0},           // too small: kept inside, not pushed off the top-left
        {1920, 0, 1024, 768, 2675, 475},  // a primary screen right of another one
        {-1024, -200, 1024, 768, -269, 275},
    };
    // A stored 3 means no greeting, so the loop never needs to answer a message box.
    ASSERT_TRUE(WriteIniValue(RecordIni(), "1", "Number of times", "3"));
    for (const auto& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        SetScreenGeometry(s.screenLeft, s.screenTop, s.width, s.height);
        RunRoad(LogInAsSuperUser, [&] {
            ASSERT_NE(OpenWindow("MainWindow"), nullptr);
            EXPECT_TRUE(OpenWindow("MainWindow")->isMaximized());
            ASSERT_NE(OpenWindow("NoticeWindow"), nullptr);
            EXPECT_EQ(FromQString(OpenWindow("NoticeWindow")->windowTitle()), "温馨提示");
            EXPECT_EQ(Unit("NoticeWindow").Left(), s.left);
            EXPECT_EQ(Unit("NoticeWindow").Top(), s.top);
            EXPECT_EQ(Unit("NoticeWindow").Width(), 267);
            EXPECT_EQ(Unit("NoticeWindow").Height(), 263);
            EXPECT_NE(Unit("MainWindow", "标签20").Caption(), "") << "the ledger was not listed";
        });
    }
}

// Closing the notice must leave the main window loaded. The notice is then loaded again, so
// closing the main window must take both down and leave neither visible.
TEST_F(StartUp, ClosingTheNoticeKeepsTheProgramAndClosingTheMainWindowEndsIt) {
    ASSERT_TRUE(WriteIniValue(RecordIni(), "1", "Number of times", "3"));
    bool stillRunning = false;
    AnswerWindow("LoginWindow", LogInAsSuperUser);
    AnswerWindow("MainWindow", [&] {
        CloseByUser("NoticeWindow");
        stillRunning = IsWindowLoaded("MainWindow") && !IsWindowLoaded("NoticeWindow");
        LoadWindow("NoticeWindow");
        CloseByUser("MainWindow");
    });
    EXPECT_EQ(RunProgramInRuntime(RunProgram), 0);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(OpenWindow("NoticeWindow"), nullptr);
    EXPECT_EQ(OpenWindow("MainWindow"), nullptr);
}

TEST_F(StartUp, AStartLockThatCannotBeMadeIsNamedBeforeTheProgramEnds) {
    // The folder points to a subfolder that does not exist, so Start.ini cannot be made there. The
    // single message box must name that full path, and the run must not reach the main window.
    SetProgramFolderForTests(Folder() + "/gone");
    AnswerNextMessageBox();
    EXPECT_FALSE(RunToLogin());
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_NE(MessageBoxes()[0].text.find(Folder() + "/gone/Start.ini"), Text::npos);
}

TEST_F(StartUp, TheDataFileMakerGivesANewUserALogin) {
    // The fixture's Cipher.edb is removed first so that the maker builds it anew. A false result
    // from remove fails the test.
    ASSERT_TRUE(QFile::remove(ToQString(Folder() + "/Cipher.edb")));
    const QString maker = ToQString(BuiltProgram("tools/make_data_files"));
    ASSERT_TRUE(QFileInfo::exists(maker)) << "build the make_data_files target";
    EXPECT_EQ(QProcess::execute(maker, {ToQString(Folder())}), 0);
    const Bytes made = ReadWholeFile(Folder() + "/Cipher.edb");
    ASSERT_FALSE(made.empty());
    // A second run keeps the file as it is.
    EXPECT_EQ(QProcess::execute(maker, {ToQString(Folder())}), 0);
    EXPECT_EQ(ReadWholeFile(Folder() + "/Cipher.edb"), made);

    AnswerNextMessageBox();
    Text title;
    EXPECT_TRUE(RunRoad([&] {
        // The title is read inside the answer, before the login.
        title = FromQString(OpenWindow("LoginWindow")->windowTitle());
        LogInAsSuperUser();
    }));
    EXPECT_EQ(title, "Korvel代收货款管理系统-超级用户初始密码是793");
}

// The built program, copied into the program folder so that it shares its lock files.
class BuiltProgramRun : public StartUp {
protected:
    // copy_file throws if the target already exists, so this runs once per test. The copy sits in
    // the program folder beside the lock files of the in-process run.
    Text CopyProgram() {
        const Text built = BuiltProgram("app/ledger");
        EXPECT_TRUE(QFileInfo::exists(ToQString(built))) << "build the ledger_program target";
        const Text copy = Folder() + "/ledger";
        std::filesystem::copy_file(built, copy);
        return copy;
    }
};

TEST_F(BuiltProgramRun, ASecondCopyEndsAtOnceAndSilentlyWhileTheFirstRuns) {
    const Text program = CopyProgram();
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    bool ended = false;
    bool recordIniWritten = true;
    AnswerWindow("LoginWindow", [&] {
        // The first copy sits at its login window and holds both lock files.
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child start Qt without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(environment);
        second.start(ToQString(program), {});
        // A message box or a login window would keep it waiting for a user who never comes.
        ended = second.waitForFinished(10000);
        if (!ended) second.kill();
        exitCode = second.exitCode();
        status = second.exitStatus();
        // Record.ini is checked before the first copy logs in, so any file found at that point
        // came from the second copy.
        recordIniWritten = FileExists(RecordIni());
        LogInAsSuperUser();
    });
    AnswerNextMessageBox();  // the first copy's own greeting
    bool firstShown = false;
    AnswerWindow("MainWindow", [&] {
        firstShown = true;
        EndProgram();
    });
    EXPECT_EQ(RunProgramInRuntime(RunProgram), 0);
    EXPECT_TRUE(ended) << "the second copy did not end by itself";
    EXPECT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(recordIniWritten) << "the second copy counted a start";
    EXPECT_TRUE(firstShown) << "the first copy was disturbed";
    // Only the first copy's start is counted, giving 1 in a folder that began without Record.ini.
    EXPECT_EQ(StoredCount(), "1");
}

TEST_F(BuiltProgramRun, TheProgramDoesNotCarryTheMasterPasswordInClear) {
    QFile program(ToQString(BuiltProgram("app/ledger")));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly)) << "build the ledger_program target";
    const QByteArray bytes = program.readAll();
    ASSERT_GT(bytes.size(), 0);
    const QByteArray master = QByteArrayLiteral("qab") + QByteArrayLiteral("rel");
    EXPECT_FALSE(bytes.contains(master));
    // Lowering the binary's bytes as well means upper-case and mixed-case copies of the string are
    // caught too.
    EXPECT_FALSE(bytes.toLower().contains(master));
}

}  // namespace
