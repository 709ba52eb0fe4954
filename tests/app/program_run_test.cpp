// The whole program in-process, from its entry to its end.
#include <sqlite3.h>

#include <QApplication>
#include <QListWidget>
#include <QWidget>

#include "accounts/user_database.h"
#include "app/globals.h"
#include "app/program_entry.h"
#include "app/program_folder_test.h"
#include "app/window_bindings.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "platform/forms/application.h"
#include "platform/forms/runtime.h"
#include "platform/net/com.h"
#include "platform/text/encoding.h"
#include "support/icon_bar_opening.h"

using namespace runtime_testing;

namespace {

// Runs the whole program in-process through RunProgramInRuntime and drives its windows from
// AnswerWindow handlers, which run while the program is live. After the run returns, the tests
// check the exit code, the COM call counts, the cleared globals, that no main window is left
// visible, and the rows in the ledger file. The fixture answers the login as the super user and
// answers the greeting message box, because the prepared folder has no start count yet.
QWidget* OpenWindow(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == ToQString(name) && widget->isVisible()) return widget;
    return nullptr;
}

// The stored record's customer name and amount, read from the file after the program has gone.
Texts StoredNamesAndAmounts(const Text& path) {
    sqlite3* db = nullptr;
    sqlite3_open(TextToUtf8Bytes(path).c_str(), &db);
    sqlite3_stmt* select = nullptr;
    // Length -1 makes SQLite read the statement up to its terminating zero. The column names are
    // passed as UTF-8.
    sqlite3_prepare_v2(db, TextToUtf8Bytes("SELECT 客户名称, 货款金额 FROM daishou").c_str(), -1,
                       &select, nullptr);
    Texts values;
    // Values come out flat, name then amount for each row, so one stored record gives a
    // two-element list.
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < 2; ++c)
            values.push_back(
                Utf8BytesToText(reinterpret_cast<const char*>(sqlite3_column_text(select, c))));
    }
    // The statement is finalised before the connection is closed.
    sqlite3_finalize(select);
    sqlite3_close(db);
    return values;
}

class ProgramRun : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // The user logs in and is greeted on this first start.
        AnswerWindow("LoginWindow", [] { test_users::LogIn(0, "793"); });
        AnswerNextMessageBox();
    }
};

TEST_F(ProgramRun, MainWindowShowsItsIconBarAndClosingItEndsTheProgram) {
    // The counts are taken before the run and compared as differences, so calls made by earlier
    // tests in this process do not matter.
    const int initialised = ComInitializeCount();
    const int uninitialised = ComUninitializeCount();
    bool globalsBuilt = false;
    AnswerWindow("MainWindow", [&] {
        // The globals are sampled inside the handler, while the program runs. After the run they
        // must be null again.
        globalsBuilt = TrackingRegex != nullptr && LookupRegex != nullptr;
        QWidget* window = OpenWindow("MainWindow");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(FromQString(window->windowTitle()), "Korvel代收货款管理系统1.2");
        EXPECT_TRUE(window->isMaximized());
        auto* bar = window->findChild<QListWidget*>(ToQString("菜单项"));
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->count(), 9);
        EXPECT_EQ(FromQString(bar->item(0)->text()), "添加");
        EXPECT_EQ(FromQString(bar->item(8)->text()), "安全退出");
        // Closing the window by user action is what ends this run.
        CloseByUser("MainWindow");
    });

    const int code = RunProgramInRuntime(RunProgram);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(globalsBuilt);
    // Two initialise calls and two uninitialise calls per run balance each other.
    EXPECT_EQ(ComInitializeCount() - initialised, 2);
    EXPECT_EQ(ComUninitializeCount() - uninitialised, 2);
    EXPECT_EQ(TrackingRegex, nullptr);
    EXPECT_EQ(LookupRegex, nullptr);
    EXPECT_EQ(OpenWindow("MainWindow"), nullptr);
}

// The modify window ends with the main window: nothing is saved and nothing of it runs.
TEST_F(ProgramRun, ClosingTheMainWindowWithTheModifyWindowOpenSavesNothing) {
    int modifyWindowEvents = 0;
    // Any close request or destruction of the modify window is counted. A total of zero shows that
    // none of its own handling ran.
    const WindowEvent events[] = {WindowEvent::CloseRequest, WindowEvent::Destroyed};
    for (const WindowEvent event : events)
        RegisterWindowHandler("ModifyWindow", event, [&] { ++modifyWindowEvents; });
    const int uninitialised = ComUninitializeCount();
    AnswerWindow("MainWindow", [] {
        {
            // The record set is scoped so that it is gone before the list is refreshed.
            // StoreRecord writes the row 甲 with amount 1.
            RecordSet set(kMainWindow, kLedgerRecordSet);
            EXPECT_TRUE(set.OpenTable(kLedgerTable));
            set.AppendRecord();
            set.WriteTextField("客户名称", "甲");
            set.WriteTextField("客户地址", "北京");
            set.WriteTextField("货款金额", "1");
            set.WriteDateField(kLedgerDateField, {2012, 3, 5});
            EXPECT_TRUE(set.StoreRecord());
        }
        RefreshLedgerList();
        SelectItem(kMainWindow, kLedgerList, 0);
        EditMode = "修改";
        test_windows::OpenModifyWindowOverMainWindow();
        // The typed 99 exists only in the window: the file must still hold 甲 and 1 after the run.
        TypeText("ModifyWindow", "编辑框4", "99");
        CloseByUser(kMainWindow);
    });

    EXPECT_EQ(RunProgramInRuntime(RunProgram), 0);

    EXPECT_EQ(ComUninitializeCount() - uninitialised, 2) << "the exit routine runs once";
    // The handlers are cleared before the checks, because they capture a local counter by
    // reference.
    for (const WindowEvent event : events) RegisterWindowHandler("ModifyWindow", event, nullptr);
    EXPECT_EQ(modifyWindowEvents, 0);
    EXPECT_FALSE(IsWindowLoaded("ModifyWindow"));
    EXPECT_EQ(StoredNamesAndAmounts(Folder() + "/" + kLedgerFileName), (Texts{"甲", "1"}));
}

TEST_F(ProgramRun, EverySizeChangeStretchesTheBarsToTheScreenWidth) {
    AnswerWindow("MainWindow", [] {
        const Unit window("MainWindow");
        // A width of 500 and a height of 400 act as a user restore. After it, the three bars must
        // span the fixture's 1280-pixel screen, while 分组框2 keeps its stored 497 width and the list
        // keeps its stored 555 height.
        window.SetWidth(500);  // a restore by the user
        window.SetHeight(400);
        for (const char* unit : {"菜单项", "分组框3", "超级列表框1"}) {
            EXPECT_EQ(Unit("MainWindow", unit).Width(), 1280) << unit;
        }
        EXPECT_EQ(Unit("MainWindow", "分组框2").Width(), 497);
        EXPECT_EQ(Unit("MainWindow", "超级列表框1").Height(), 555);
        EndProgram();
    });
    EXPECT_EQ(RunProgramInRuntime(RunProgram), 0);
}

}  // namespace
