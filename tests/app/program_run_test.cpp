// The whole program in-process, from its entry to its end.
#include <QApplication>
#include <QListWidget>
#include <QWidget>

#include "accounts/user_database.h"
#include "app/globals.h"
#include "app/program_entry.h"
#include "app/program_folder_test.h"
#include "app/window_bindings.h"
#include "ledger/ledger_record.h"
#include "platform/forms/application.h"
#include "platform/forms/runtime.h"
#include "platform/net/com.h"

using namespace runtime_testing;

namespace {

QWidget* OpenWindow(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == ToQString(name) && widget->isVisible()) return widget;
    return nullptr;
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
    const int initialised = ComInitializeCount();
    const int uninitialised = ComUninitializeCount();
    bool globalsBuilt = false;
    AnswerWindow("MainWindow", [&] {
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
        CloseByUser("MainWindow");
    });

    const int code = RunProgramInRuntime(RunProgram);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(globalsBuilt);
    EXPECT_EQ(ComInitializeCount() - initialised, 2);
    EXPECT_EQ(ComUninitializeCount() - uninitialised, 2);
    EXPECT_EQ(TrackingRegex, nullptr);
    EXPECT_EQ(LookupRegex, nullptr);
    EXPECT_EQ(OpenWindow("MainWindow"), nullptr);
}

TEST_F(ProgramRun, EverySizeChangeStretchesTheBarsToTheScreenWidth) {
    AnswerWindow("MainWindow", [] {
        const Unit window("MainWindow");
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
