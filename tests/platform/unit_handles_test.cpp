// Typed unit handles, window guards, the wait with events and the close a handler refuses.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/forms/application.h"
#include "platform/forms/unit_handles.h"
#include "support/runtime_fixture.h"

using namespace runtime_testing;

namespace {

// Both window names are shared by every test here, and TearDown clears the handlers the tests
// register on them.
const Text kWindow = "TestWindow";
const Text kDialog = "TestDialog";

class UnitHandles : public RuntimeTest {
protected:
    // Every window handler of both windows is replaced by an empty one for all three events, and
    // so are the two unit handlers that the tests register. A handler that captured a finished
    // test's locals by reference therefore cannot fire during a later test. This happens before
    // the base teardown runs.
    void TearDown() override {
        for (const Text& window : {kWindow, kDialog})
            for (auto event :
                 {WindowEvent::Created, WindowEvent::CloseRequest, WindowEvent::Destroyed})
                RegisterWindowHandler(window, event, {});
        RegisterUnitHandler(kWindow, "超级列表框1", UnitEvent::SelectionChanged, {});
        RegisterUnitHandler(kWindow, "日期框1", UnitEvent::ContentChanged, {});
        RuntimeTest::TearDown();
    }

    // Runs body with the test window open, as a handler of the program would.
    void WithWindow(const std::function<void()>& body) {
        RunProgramInRuntime([&] {
            LoadWindow(kWindow);
            body();
        });
    }

    // Checks for exactly one message box: the runtime's fault title, warning style, and text that
    // begins with the fault line for number 5. rfind with position 0 only matches at the start, so
    // it works as a prefix test.
    void ExpectOneFault() {
        ASSERT_EQ(MessageBoxes().size(), 1u);
        EXPECT_EQ(MessageBoxes()[0].title, "运行时错误");
        EXPECT_EQ(MessageBoxes()[0].style, kWarningMessage);
        EXPECT_EQ(MessageBoxes()[0].text.rfind("运行时错误 5", 0), 0u) << MessageBoxes()[0].text;
    }
};

// SetCurrentItem counts as the user's pick and raises the single selection event. Filling,
// clearing, refilling and EnsureVisible raise none. After DeleteAllItems, CurrentItem is -1, and
// CellText of row -1 gives an empty text, as ColumnTitle does for column 2 of a two-column list.
TEST_F(UnitHandles, ListViewRefillRaisesNoSelectionEventAndLeavesNoCurrentItem) {
    int selections = 0;
    RegisterUnitHandler(kWindow, "超级列表框1", UnitEvent::SelectionChanged, [&] { ++selections; });
    WithWindow([&] {
        const ListView list(kWindow, "超级列表框1");
        EXPECT_EQ(list.ColumnCount(), 2);
        EXPECT_EQ(list.ColumnTitle(0), "名称");
        EXPECT_EQ(list.ColumnTitle(1), "日期");
        EXPECT_EQ(list.ColumnTitle(2), "");
        for (int i = 0; i < 3; ++i) {
            // InsertItem returns the index of the new row, so three inserts give 0, 1 and 2.
            EXPECT_EQ(list.InsertItem(), i);
            list.SetCellText(i, 0, "张三" + ToText(i));
            list.SetCellText(i, 1, "2012-03-05");
        }
        // Events queued by the fill are delivered before the pick, so any selection event they
        // caused would already be counted in the total.
        ProcessPendingEvents();
        list.SetCurrentItem(1);  // the user's pick
        EXPECT_EQ(selections, 1);
        EXPECT_EQ(list.CellText(list.CurrentItem(), 0), "张三1");
        list.SetChecked(2, true);
        EXPECT_TRUE(list.Checked(2));
        EXPECT_FALSE(list.Checked(1));

        list.DeleteAllItems();
        EXPECT_EQ(list.ItemCount(), 0);
        EXPECT_EQ(list.CurrentItem(), -1);
        EXPECT_EQ(list.CellText(list.CurrentItem(), 0), "");
        list.InsertItem();
        list.SetCellText(0, 0, "李四");
        ProcessPendingEvents();
        list.EnsureVisible(0);
        EXPECT_EQ(list.CurrentItem(), -1);
        EXPECT_FALSE(list.Checked(0));
        EXPECT_EQ(selections, 1);
    });
}

// The handle outlives its window. The next call raises the fault, which unwinds out of the body,
// so ranOn is never set. The fault's message box is answered ahead of time.
TEST_F(UnitHandles, AHandleUsedAfterItsWindowClosedGivesTheFaultNotACrash) {
    bool ranOn = false;
    AnswerNextMessageBox();
    WithWindow([&] {
        const ListView list(kWindow, "超级列表框1");
        UnloadWindow(kWindow);
        list.InsertItem();
        ranOn = true;
    });
    EXPECT_FALSE(ranOn);
    ExpectOneFault();
}

// A handle and a guard stay tied to the window instance they were made on, not to its name. After
// a reload, the old guard reports closed while a new guard reports open, and the old edit handle
// raises the fault instead of writing to the new window.
TEST_F(UnitHandles, AHandleNeverReachesAReopenedWindowOfTheSameName) {
    bool ranOn = false;
    AnswerNextMessageBox();
    WithWindow([&] {
        const EditBox edit(kWindow, "编辑框1");
        const WindowGuard guard(kWindow);
        UnloadWindow(kWindow);
        LoadWindow(kWindow);
        EXPECT_FALSE(guard.IsOpen());
        EXPECT_TRUE(WindowGuard(kWindow).IsOpen());
        edit.SetContent("写错窗口");
        ranOn = true;
    });
    EXPECT_FALSE(ranOn);
    ExpectOneFault();
    EXPECT_FALSE(WindowGuard(kWindow).IsOpen());
}

// Covers one name that no unit has and one that names a unit of another kind. Each round restarts
// the strict session with a callback that fails the test, so the problem must surface only as the
// fault box, and it must be raised while the handle is being built.
TEST_F(UnitHandles, AHandleOnAMissingUnitOrAUnitOfAnotherKindIsTheFault) {
    for (const char* unit : {"没有这个", "标签1"}) {
        EndStrictSession();
        BeginStrictSession(
            [](const Text& what) { ADD_FAILURE() << ToQString(what).toStdString(); });
        AnswerNextMessageBox();
        bool ranOn = false;
        WithWindow([&] {
            const ListView list(kWindow, unit);
            ranOn = true;
        });
        EXPECT_FALSE(ranOn) << unit;
        ExpectOneFault();
    }
}

// A 10-byte box takes whole characters of program text only, typed or pasted.
TEST_F(UnitHandles, TheByteLimitOfAnEditBoxCountsProgramBytesOfWholeCharacters) {
    // name labels the failure message; typed replaces the box's text; kept is what the box must
    // hold afterwards.
    struct Case {
        const char* name;
        Text typed;
        Text kept;
    };
    // Each Chinese character takes 2 bytes: five fill the 10 bytes, and a sixth would make 12. A
    // four-byte character after 7 letters would need 11 bytes and is refused whole. After 6
    // letters it makes exactly 10 and is kept.
    const Case cases[] = {
        {"five Chinese characters fill it", "中文字符串", "中文字符串"},
        {"a sixth is refused", "中文字符串六", "中文字符串"},
        {"ten letters fill it", "abcdefghij", "abcdefghij"},
        {"a character is never cut in half", "abcdefghi中", "abcdefghi"},
        {"a four-byte character does not fit after seven bytes", "abcdefg\x95\x32\x82\x36",
         "abcdefg"},
        {"a four-byte character fits after six bytes", "abcdef\x95\x32\x82\x36",
         "abcdef\x95\x32\x82\x36"},
    };
    WithWindow([&] {
        const EditBox edit(kWindow, "编辑框3");
        EXPECT_EQ(edit.MaxBytes(), 10);
        for (const Case& c : cases) {
            TypeText(kWindow, "编辑框3", c.typed);
            EXPECT_EQ(edit.Content(), c.kept) << c.name;
        }
        // Typing into the middle keeps what was there and takes what still fits.
        TypeText(kWindow, "编辑框3", "ab");
        // The line edit is found by its object name among all widgets, so text can be inserted at
        // the cursor directly, bypassing the handle.
        QLineEdit* line = nullptr;
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == ToQString("编辑框3"))
                line = qobject_cast<QLineEdit*>(widget);
        ASSERT_NE(line, nullptr);
        line->setCursorPosition(1);
        // "ab" uses 2 bytes, leaving 8: four two-byte characters fit between a and b, and the
        // fifth would make 12, so it is dropped.
        line->insert(ToQString("一二三四五"));
        EXPECT_EQ(edit.Content(), "a一二三四b");
        // A limit of 0 removes the limit, as the long text kept in full shows.
        edit.SetMaxBytes(0);
        TypeText(kWindow, "编辑框3", "没有限制的一段很长的文字");
        EXPECT_EQ(edit.Content(), "没有限制的一段很长的文字");
        // A box already past a limit set later takes nothing more.
        edit.SetMaxBytes(10);
        line->end(false);
        line->insert(ToQString("再"));
        EXPECT_EQ(edit.Content(), "没有限制的一段很长的文字");
    });
}

// The first close request is refused by its handler and the dialog stays loaded. The second is let
// through, so the handler runs twice and the dialog ends unloaded.
TEST_F(UnitHandles, ACloseRefusedByItsHandlerKeepsTheWindowOpen) {
    int requests = 0;
    RegisterWindowHandler(kDialog, WindowEvent::CloseRequest, [&] {
        if (++requests == 1) RefuseClose();
    });
    AnswerWindow(kDialog, [] {
        CloseByUser(kDialog);
        EXPECT_TRUE(IsWindowLoaded(kDialog));
        CloseByUser(kDialog);
    });
    RunProgramInRuntime([] { LoadWindow(kDialog, {}, true); });
    EXPECT_EQ(requests, 2);
    EXPECT_FALSE(IsWindowLoaded(kDialog));
}

// The combo box starts with no current item, and ItemText(-1) is empty. AddItem returning 2 shows
// two items were already there, and adding one does not select it. The list box likewise holds two
// items; after Clear, indices restart at 0.
TEST_F(UnitHandles, ComboListBoxTabAndDateBoxOperations) {
    int dateChanges = 0;
    RegisterUnitHandler(kWindow, "日期框1", UnitEvent::ContentChanged, [&] { ++dateChanges; });
    WithWindow([&] {
        const ComboBox placeholder(kWindow, "组合框2");
        EXPECT_EQ(placeholder.CurrentItem(), -1);
        EXPECT_EQ(placeholder.ItemText(-1), "");
        EXPECT_EQ(placeholder.AddItem("模糊查询"), 2);
        EXPECT_EQ(placeholder.CurrentItem(), -1);
        EXPECT_EQ(placeholder.ItemText(2), "模糊查询");
        EXPECT_EQ(placeholder.ItemText(3), "");

        const ListBox list(kWindow, "列表框1");
        EXPECT_EQ(list.AddItem("丙"), 2);
        EXPECT_EQ(list.ItemText(2), "丙");
        list.Clear();
        EXPECT_EQ(list.ItemCount(), 0);
        EXPECT_EQ(list.AddItem("丁"), 0);

        const DateBox date(kWindow, "日期框1");
        date.SetValue(DateTime{2012, 3, 5});
        // The count is taken after SetValue, so only events caused by the extra date-time would
        // change it. The test expects none, and expects Value to stay unchanged.
        const int changes = dateChanges;
        date.SetExtraDateTime(DateTime{2020, 1, 2, 3, 4, 5});
        EXPECT_EQ(date.ExtraDateTime(), (DateTime{2020, 1, 2, 3, 4, 5}));
        EXPECT_EQ(date.Value(), (DateTime{2012, 3, 5}));
        EXPECT_EQ(dateChanges, changes);
    });
}

// UnitByTag maps a tag to its unit's name. Switching always-on-top either way leaves the window
// visible. A missing tag raises the fault, which unwinds before the ADD_FAILURE line can run.
TEST_F(UnitHandles, TheWindowHandleFindsUnitsByTagAndStaysShownOnTop) {
    AnswerNextMessageBox();
    WithWindow([&] {
        const WindowHandle window(kWindow);
        EXPECT_EQ(window.UnitByTag("2"), "超级列表框1");
        window.SetAlwaysOnTop(true);
        EXPECT_TRUE(window.Visible());
        window.SetAlwaysOnTop(false);
        EXPECT_TRUE(window.Visible());
        window.Repaint();
        window.UnitByTag("9");
        ADD_FAILURE() << "a missing tag went unnoticed";
    });
    ExpectOneFault();
}

TEST_F(UnitHandles, TheWaitEndsOnItsConditionItsTimeOutOrItsWindowClosing) {
    WithWindow([&] {
        // Only the waits meant to time out have a time: the others end by their event or hang.
        const auto post = [](const std::function<void()>& action) {
            // A queued call runs only when the event loop turns, so each posted action can take
            // effect only while the wait processes events.
            QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
        };
        bool done = false;
        post([&] { done = true; });
        EXPECT_EQ(WaitWithEvents([&] { return done; }, -1), WaitEnd::Done);

        bool handled = false;
        post([&] { handled = true; });
        // The condition never holds, so only the 60 ms limit can end this wait. The posted flag
        // shows that events were handled during it.
        EXPECT_EQ(WaitWithEvents([] { return false; }, 60), WaitEnd::TimedOut);
        EXPECT_TRUE(handled) << "no events handled during the wait";

        const WindowGuard guard(kWindow);
        post([] { UnloadWindow(kWindow); });
        // Unloading the window is posted, so it happens inside the wait, and the guard ends the
        // wait as WindowClosed.
        EXPECT_EQ(WaitWithEvents([] { return false; }, -1, guard), WaitEnd::WindowClosed);

        // The flag is atomic because the worker writes it while the window thread reads it.
        // WakeWindowThread lets the wait re-check its condition, since no event of its own would
        // arrive.
        std::atomic<bool> workerDone = false;
        std::thread worker([&] {
            workerDone = true;
            WakeWindowThread();
        });
        EXPECT_EQ(WaitWithEvents([&] { return workerDone.load(); }, -1), WaitEnd::Done);
        worker.join();
    });
}

// EndProgram, called from a timer during the wait, unwinds straight through WaitWithEvents, so the
// line after the wait never runs.
TEST_F(UnitHandles, TheEndOfTheProgramUnwindsThroughAWait) {
    bool returned = false;
    RunProgramInRuntime([&] {
        QTimer::singleShot(10, [] {
            Unit("TestWindow", "按钮1");
            EndProgram();
        });
        WaitWithEvents([] { return false; }, -1);
        returned = true;
    });
    EXPECT_FALSE(returned);
}

TEST_F(UnitHandles, UserActionsOnAMissingUnitOrTheWrongKindFailTheTest) {
    std::vector<Text> failures;
    EndStrictSession();
    // Failures are collected instead of failing the test at once. Four actions are made: a click
    // on a unit of another kind, a click on a missing button, typing into a button, and selecting
    // in an edit box. Each must report exactly one failure.
    BeginStrictSession([&](const Text& what) { failures.push_back(what); });
    WithWindow([&] {
        Click(kWindow, "标签1");
        Click(kWindow, "按钮9");
        TypeText(kWindow, "按钮1", "x");
        SelectItem(kWindow, "编辑框1", 0);
    });
    EXPECT_EQ(failures.size(), 4u);
}

TEST_F(UnitHandles, TheBindingsCheckNamesMisspelledUnitsAndEventsTheirKindNeverRaises) {
    // Other tests of this program leave their own handlers registered: only the change counts.
    const Texts before = CheckHandlerBindings();
    RegisterUnitHandler(kWindow, "按钮1", UnitEvent::Click, [] {});
    EXPECT_EQ(CheckHandlerBindings(), before);
    RegisterUnitHandler(kWindow, "按扭1", UnitEvent::Click, [] {});
    RegisterUnitHandler(kWindow, "标签1", UnitEvent::Click, [] {});
    Texts problems = CheckHandlerBindings();
    RegisterUnitHandler(kWindow, "按钮1", UnitEvent::Click, {});
    RegisterUnitHandler(kWindow, "按扭1", UnitEvent::Click, {});
    RegisterUnitHandler(kWindow, "标签1", UnitEvent::Click, {});
    std::erase_if(problems, [&](const Text& p) {
        return std::find(before.begin(), before.end(), p) != before.end();
    });
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("按扭1"), Text::npos);
    EXPECT_NE(problems[1].find("标签1"), Text::npos);
}

}  // namespace

namespace {

// The active window of a message box may be one just closed, whose deletion comes while the box
// shows: the box must go quietly with it, not be freed twice.
TEST_F(UnitHandles, AMessageBoxOverAWindowDeletedWhileItShowsGoesWithIt) {
    // The window is made active so the message box is shown over it. The box's answer unloads that
    // window and flushes deferred deletions while the box is still showing, yet the box must still
    // be recorded once with its text.
    RunProgramInRuntime([] {
        LoadWindow(kWindow);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == ToQString(kWindow)) QApplication::setActiveWindow(widget);
        ASSERT_NE(QApplication::activeWindow(), nullptr);
        AnswerNextMessageBox([] {
            UnloadWindow(kWindow);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        ShowMessageBox("窗口关闭之后的提示");
    });
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].text, "窗口关闭之后的提示");
}

}  // namespace

namespace {

// A window-thread call from another thread would race the window thread; it stops the program
// at once instead.
TEST(UnitHandlesDeathTest, AWindowThreadCallFromAnotherThreadStopsTheProgram) {
    // The threadsafe style starts the death test in a fresh run of the test binary. Making a
    // window guard on a worker thread must end it with a message containing "another thread".
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread worker([] { const WindowGuard guard(kWindow); });
            worker.join();
        },
        "another thread");
}

}  // namespace
