// The window runtime: loading, events, the program's end, message boxes and unit properties.
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "platform/forms/application.h"
#include "platform/forms/array.h"
#include "platform/forms/runtime.h"
#include "platform/forms/unit_handles.h"
#include "support/runtime_fixture.h"

using namespace runtime_testing;

namespace {

// These are the window names the runtime loads in these tests; the layout cases below read their
// stored units and captions.
const Text kWindow = "TestWindow";
const Text kDialog = "TestDialog";

// Logs each Created, CloseRequest and Destroyed event of both windows into m_log, so a test can
// check the order in which events ran against one list.
class RuntimeEvents : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        for (const Text& window : {kWindow, kDialog}) {
            RegisterWindowHandler(window, WindowEvent::Created,
                                  [this, window] { Log(window + " created"); });
            RegisterWindowHandler(window, WindowEvent::CloseRequest,
                                  [this, window] { Log(window + " close request"); });
            RegisterWindowHandler(window, WindowEvent::Destroyed,
                                  [this, window] { Log(window + " destroyed"); });
            // Registering {} is how these tests drop a handler, as TearDown does for every event
            // and unit they touch.
            RegisterWindowHandler(window, WindowEvent::SizeChanged, {});
            RegisterUnitHandler(window, "按钮1", UnitEvent::Click, {});
        }
    }

    void TearDown() override {
        // Every handler a test here may set is reset by window, unit and event, and the two typing
        // settings are put back, so no handler or setting carries into the next test.
        for (const Text& window : {kWindow, kDialog}) {
            for (auto event :
                 {WindowEvent::Created, WindowEvent::CloseRequest, WindowEvent::Destroyed})
                RegisterWindowHandler(window, event, {});
            for (auto event : {UnitEvent::Click, UnitEvent::ContentChanged,
                               UnitEvent::SelectionChanged, UnitEvent::DoubleClick})
                for (const char* unit : {"按钮1", "编辑框1", "组合框1", "列表框1", "超级列表框1"})
                    RegisterUnitHandler(window, unit, event, {});
        }
        SetTypingPause({});
        SetQuickHandlerLimit(std::chrono::milliseconds(-1));
        RuntimeTest::TearDown();
    }

    // Adds a line to the log that handlers and tests compare at the end.
    void Log(const Text& line) { m_log.push_back(line); }

    std::vector<Text> m_log;
};

TEST_F(RuntimeEvents, ClosingByTheUserRaisesCloseRequestThenDestroyed) {
    // The answer runs while the modal dialog is shown; the modal LoadWindow returns only after the
    // dialog has closed, so returned is logged last.
    AnswerWindow(kDialog, [] { CloseByUser(kDialog); });
    RunProgramInRuntime([this] {
        LoadWindow(kDialog, {}, true);
        Log("returned");
    });
    EXPECT_EQ(m_log, (std::vector<Text>{"TestDialog created", "TestDialog close request",
                                        "TestDialog destroyed", "returned"}));
}

TEST_F(RuntimeEvents, UnloadingFromTheProgramSkipsTheCloseRequest) {
    // Unloading by code goes straight to Destroyed, so no close request is logged.
    RegisterUnitHandler(kDialog, "按钮1", UnitEvent::Click, [] { UnloadWindow(kDialog); });
    AnswerWindow(kDialog, [] { Click(kDialog, "按钮1"); });
    RunProgramInRuntime([this] {
        LoadWindow(kDialog, {}, true);
        Log("returned");
        EXPECT_FALSE(IsWindowLoaded(kDialog));
    });
    EXPECT_EQ(m_log, (std::vector<Text>{"TestDialog created", "TestDialog destroyed", "returned"}));
}

// EndProgram in the click handler unwinds the modal load and the rest of the body, so neither
// later line is logged and no close request or destroyed entry appears. The exit routine runs once
// despite the second click, and the code is 0.
TEST_F(RuntimeEvents, EndProgramUnwindsEveryCallerAndRunsTheExitRoutineOnce) {
    int exitRuns = 0;
    RegisterUnitHandler(kDialog, "按钮1", UnitEvent::Click, [] { EndProgram(); });
    AnswerWindow(kDialog, [] {
        Click(kDialog, "按钮1");
        // A second end while ending changes nothing.
        Click(kDialog, "按钮1");
    });
    // RunProgramInRuntime returns the program's exit code.
    const int code = RunProgramInRuntime([&] {
        RegisterExitRoutine([&] { ++exitRuns; });
        LoadWindow(kWindow);
        LoadWindow(kDialog, kWindow, true);
        Log("after the modal load");
        RunMessageLoop();
        Log("after the loop");
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(exitRuns, 1);
    EXPECT_EQ(m_log, (std::vector<Text>{"TestWindow created", "TestDialog created"}));
    EXPECT_FALSE(IsWindowLoaded(kWindow));
    EXPECT_FALSE(IsWindowLoaded(kDialog));
}

TEST_F(RuntimeEvents, EndingInTheCreatedEventNeverShowsTheWindow) {
    // Ending during Created unwinds the modal LoadWindow before the dialog is shown, so the body
    // never resumes and the dialog is not left loaded.
    RegisterWindowHandler(kDialog, WindowEvent::Created, [] { EndProgram(); });
    bool returned = false;
    RunProgramInRuntime([&] {
        LoadWindow(kDialog, {}, true);
        returned = true;
    });
    EXPECT_FALSE(returned);
    EXPECT_FALSE(IsWindowLoaded(kDialog));
}

TEST_F(RuntimeEvents, ProcessPendingEventsNeverReturnsOnceAHandlerEndedTheProgram) {
    RegisterUnitHandler(kWindow, "按钮1", UnitEvent::Click, [] { EndProgram(); });
    bool returned = false;
    RunProgramInRuntime([&] {
        LoadWindow(kWindow);
        // The click is posted through a zero timer, so it runs inside one of the
        // ProcessPendingEvents calls; once its handler has ended the program, that call never
        // returns and returned stays false.
        QTimer::singleShot(0, [] { Click(kWindow, "按钮1"); });
        for (int i = 0; i < 100; ++i) ProcessPendingEvents();
        returned = true;
    });
    EXPECT_FALSE(returned);
}

// Each step drives one unit as a user would. TypeText raises one content change for the whole
// text, and the selection and the double click each report item 1.
TEST_F(RuntimeEvents, UnitEventsRunTheirHandlers) {
    RegisterUnitHandler(kWindow, "编辑框1", UnitEvent::ContentChanged,
                        [this] { Log("content " + Unit(kWindow, "编辑框1").Content()); });
    RegisterUnitHandler(kWindow, "组合框1", UnitEvent::SelectionChanged,
                        [this] { Log("combo " + ToText(Unit(kWindow, "组合框1").CurrentItem())); });
    RegisterUnitHandler(kWindow, "列表框1", UnitEvent::DoubleClick, [this] {
        Log("double " + ToText(Unit(kWindow, "列表框1").CurrentItem()));
    });
    RegisterUnitHandler(kWindow, "按钮1", UnitEvent::Click, [this] { Log("click"); });
    RunProgramInRuntime([] {
        LoadWindow(kWindow);
        TypeText(kWindow, "编辑框1", "中文");
        SelectItem(kWindow, "组合框1", 1);
        DoubleClickItem(kWindow, "列表框1", 1);
        Unit(kWindow, "按钮1").SetDisabled(true);
        Click(kWindow, "按钮1");  // a disabled button takes no click
    });
    EXPECT_EQ(m_log,
              (std::vector<Text>{"TestWindow created", "content 中文", "combo 1", "double 1"}));
}

// Returns the first widget in QApplication::allWidgets whose object name equals the unit name and
// that casts to W, or nullptr when none does, so callers check the result.
template <typename W>
W* OpenUnit(const Text& unit) {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == ToQString(unit))
            if (auto* typed = qobject_cast<W*>(widget)) return typed;
    return nullptr;
}

// A user's mouse click on a row of a list box or list view.
void ClickRow(const Text& unit, int row) {
    auto* view = OpenUnit<QAbstractItemView>(unit);
    ASSERT_NE(view, nullptr) << unit;
    // Pending notifications are handled first, so rows the list has queued reach the view and the
    // row's rectangle becomes valid.
    QCoreApplication::processEvents();
    const QRect place = view->visualRect(view->model()->index(row, 0));
    ASSERT_TRUE(place.isValid()) << unit << " row " << row;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place.center());
}

// Adds two rows to the report list, then handles pending events, since its rows reach the view
// only in a later notification; selecting, clicking or double-clicking a row needs them there.
void FillListView() {
    const ListView list(kWindow, "超级列表框1");
    for (int row = 0; row < 2; ++row) {
        list.InsertItem();
        list.SetCellText(row, 0, "行");
    }
    ProcessPendingEvents();
}

// Input queued while the window was busy, as a user's keys and clicks wait behind a slow handler.
void QueueKey(QWidget* unit, int key) {
    // The events are posted, not sent, so press and release wait in the queue like input that
    // arrives while a handler is busy.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(unit, new QKeyEvent(type, key, {}));
}
void QueueClick(QWidget* unit) {
    // The centre is in the unit's own coordinates, and the global point is mapped from it so that
    // both positions name the same spot.
    const QPointF centre = QRectF(unit->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(unit, new QMouseEvent(type, centre, unit->mapToGlobal(centre),
                                                          Qt::LeftButton, Qt::LeftButton, {}));
    }
}

// Queued keys reach the edit box together when events are handled, so the handler runs once with
// all three characters rather than once per key.
TEST_F(RuntimeEvents, KeysTypedAheadRunTheEditHandlerOnceForTheLatestContent) {
    RegisterUnitHandler(kWindow, "编辑框1", UnitEvent::ContentChanged,
                        [this] { Log("content " + Unit(kWindow, "编辑框1").Content()); });
    RegisterUnitHandler(kWindow, "日期框1", UnitEvent::ContentChanged,
                        [this] { Log("date " + ToText(Unit(kWindow, "日期框1").Value())); });
    RegisterUnitHandler(kWindow, "按钮1", UnitEvent::Click, [this] { Log("click"); });
    RunProgramInRuntime([this] {
        LoadWindow(kWindow);
        ProcessPendingEvents();
        m_log.clear();

        QueueTyping(kWindow, "编辑框1", "王芳%");
        ProcessPendingEvents();
        EXPECT_EQ(m_log, std::vector<Text>{"content 王芳%"});

        // What comes behind some of the keys sees those edits handled, and no later one.
        m_log.clear();
        QueueTyping(kWindow, "编辑框1", "12");
        QueueClick(OpenUnit<QWidget>("按钮1"));
        QueueTyping(kWindow, "编辑框1", "3");
        ProcessPendingEvents();
        // The keys queued before the click are handled as one edit, then the click, then the key
        // queued after it as a second edit.
        EXPECT_EQ(m_log, (std::vector<Text>{"content 王芳%12", "click", "content 王芳%123"}));

        m_log.clear();
        const DateTime before = Unit(kWindow, "日期框1").Value();
        // Three Up keys change the date box's value but raise one content change, which reports
        // the value after all three.
        for (int i = 0; i < 3; ++i) QueueKey(OpenUnit<QWidget>("日期框1"), Qt::Key_Up);
        ProcessPendingEvents();
        const DateTime after = Unit(kWindow, "日期框1").Value();
        EXPECT_NE(after, before);
        EXPECT_EQ(m_log, std::vector<Text>{"date " + ToText(after)});

        // An owed edit is handled before the window's close, while its units still stand.
        m_log.clear();
        QueueTyping(kWindow, "编辑框1", "4");
        // The close is queued behind the key, and the owed edit is logged before the close request
        // and destroyed.
        QCoreApplication::postEvent(OpenUnit<QWidget>(kWindow), new QCloseEvent);
        ProcessPendingEvents();
        EXPECT_EQ(m_log, (std::vector<Text>{"content 王芳%1234", "TestWindow close request",
                                            "TestWindow destroyed"}));
    });
}

TEST_F(RuntimeEvents, TypingInTheWindowsOwnLoopWaitsUntilSomethingElseHappens) {
    // Longer than the test: only what follows the keys can run the handler, which counts as slow
    // however fast it runs.
    SetTypingPause(std::chrono::hours(1));
    SetQuickHandlerLimit({});
    RegisterUnitHandler(kWindow, "编辑框1", UnitEvent::ContentChanged,
                        [this] { Log("content " + Unit(kWindow, "编辑框1").Content()); });
    RegisterUnitHandler(kWindow, "按钮1", UnitEvent::Click, [this] { Log("click"); });
    QObject context;
    // Runs behind everything queued so far.
    const auto later = [&context](std::function<void()> step) {
        // A queued invocation on context runs behind every event already posted; nesting two
        // places a step behind whatever the first step's turn let in.
        QMetaObject::invokeMethod(&context, std::move(step), Qt::QueuedConnection);
    };
    // The handler for ab runs only when the click arrives after the queue has emptied. The handler
    // for abcd runs only when the close event follows the second emptied queue, and before the
    // close request.
    AnswerWindow(kWindow, [&] {
        QueueTyping(kWindow, "编辑框1", "ab");
        // Posted after the keys were handed out, so the loop has come round to the queue's end.
        later([&] {
            later([&] {
                Log("queue emptied");
                QueueClick(OpenUnit<QWidget>("按钮1"));
                QueueTyping(kWindow, "编辑框1", "cd");
                later([&] {
                    later([&] {
                        Log("queue emptied");
                        QCoreApplication::postEvent(OpenUnit<QWidget>(kWindow), new QCloseEvent);
                    });
                });
            });
        });
    });
    RunProgramInRuntime([this] {
        LoadWindow(kWindow, {}, true);
        Log("returned");
    });
    EXPECT_EQ(m_log,
              (std::vector<Text>{"TestWindow created", "queue emptied", "content ab", "click",
                                 "queue emptied", "content abcd", "TestWindow close request",
                                 "TestWindow destroyed", "returned"}));
}

TEST_F(RuntimeEvents, TypingAfterAQuickHandlerRunsItAtTheQueuesEnd) {
    // The first typing waits, as nothing is known of the handler yet; once it has run quickly,
    // the next typing no longer waits for a pause that never comes.
    SetTypingPause(std::chrono::hours(1));
    // With the quick limit at an hour, the handler's first run counts as quick, which changes when
    // the second typing is handled.
    SetQuickHandlerLimit(std::chrono::hours(1));
    RegisterUnitHandler(kWindow, "编辑框1", UnitEvent::ContentChanged,
                        [this] { Log("content " + Unit(kWindow, "编辑框1").Content()); });
    RegisterUnitHandler(kWindow, "按钮1", UnitEvent::Click, [this] { Log("click"); });
    QObject context;
    const auto later = [&context](std::function<void()> step) {
        QMetaObject::invokeMethod(&context, std::move(step), Qt::QueuedConnection);
    };
    AnswerWindow(kWindow, [&] {
        QueueTyping(kWindow, "编辑框1", "ab");
        later([&] {
            later([&] {
                Log("queue emptied");
                QueueClick(OpenUnit<QWidget>("按钮1"));
                QueueTyping(kWindow, "编辑框1", "cd");
                later([&] {
                    later([&] {
                        Log("queue emptied");
                        // Closing by the user also passes through the close request.
                        CloseByUser(kWindow);
                    });
                });
            });
        });
    });
    RunProgramInRuntime([this] {
        LoadWindow(kWindow, {}, true);
        Log("returned");
    });
    // Unlike the slow case, content abcd comes before the second queue emptied: the handler runs
    // once the queue is drained instead of waiting for another event.
    EXPECT_EQ(m_log,
              (std::vector<Text>{"TestWindow created", "queue emptied", "content ab", "click",
                                 "content abcd", "queue emptied", "TestWindow close request",
                                 "TestWindow destroyed", "returned"}));
}

// QTest::keyClick delivers each key directly instead of queueing it, so the handler has run before
// keyClick returns, once per key.
TEST_F(RuntimeEvents, KeysSentByCodeRunTheEditHandlerAtOnce) {
    RegisterUnitHandler(kWindow, "编辑框1", UnitEvent::ContentChanged,
                        [this] { Log("content " + Unit(kWindow, "编辑框1").Content()); });
    RunProgramInRuntime([this] {
        LoadWindow(kWindow);
        m_log.clear();
        auto* edit = OpenUnit<QWidget>("编辑框1");
        QTest::keyClick(edit, Qt::Key_A);
        EXPECT_EQ(m_log, std::vector<Text>{"content a"});
        QTest::keyClick(edit, Qt::Key_B);
        EXPECT_EQ(m_log, (std::vector<Text>{"content a", "content ab"}));
    });
}

// A kind's events come from one table, which both connects a loaded window and answers the
// bindings check: every event a kind raises must reach its handler when a user acts, and the
// check must accept those and no others.
TEST_F(RuntimeEvents, EachKindRaisesItsOwnEventsAndTheBindingsCheckAcceptsNoOthers) {
    // act performs a user action that must raise the event on the unit; an empty act marks a pair
    // the kind never raises.
    struct Case {
        Text unit;
        UnitEvent event;
        std::function<void()> act;  // empty: the kind never raises the event
    };
    const Case cases[] = {
        {"按钮1", UnitEvent::Click, [] { Click(kWindow, "按钮1"); }},
        {"按钮1", UnitEvent::ContentChanged, {}},
        {"编辑框1", UnitEvent::ContentChanged, [] { TypeText(kWindow, "编辑框1", "甲"); }},
        {"编辑框1", UnitEvent::Click, {}},
        {"日期框1", UnitEvent::ContentChanged,
         [] {
             // Setting the date from code also raises ContentChanged here, so raised must be
             // positive after it.
             Unit(kWindow, "日期框1").SetValue(DateTime{2013, 4, 5});
         }},
        {"日期框1", UnitEvent::SelectionChanged, {}},
        {"组合框1", UnitEvent::SelectionChanged, [] { SelectItem(kWindow, "组合框1", 1); }},
        {"组合框1", UnitEvent::ContentChanged,
         [] {
             // The combo is made editable before typing, since only then does it take typed text.
             OpenUnit<QComboBox>("组合框1")->setEditable(true);
             TypeText(kWindow, "组合框1", "乙");
         }},
        {"组合框1", UnitEvent::DoubleClick, {}},
        {"列表框1", UnitEvent::SelectionChanged, [] { SelectItem(kWindow, "列表框1", 1); }},
        {"列表框1", UnitEvent::Click, [] { ClickRow("列表框1", 1); }},
        {"列表框1", UnitEvent::DoubleClick, [] { DoubleClickItem(kWindow, "列表框1", 1); }},
        {"列表框1", UnitEvent::ContentChanged, {}},
        {"超级列表框1", UnitEvent::SelectionChanged,
         [] {
             // Each report list case fills rows first, because the empty list has no row to
             // select, click or double-click.
             FillListView();
             SelectItem(kWindow, "超级列表框1", 1);
         }},
        {"超级列表框1", UnitEvent::Click,
         [] {
             FillListView();
             ClickRow("超级列表框1", 0);
         }},
        {"超级列表框1", UnitEvent::DoubleClick,
         [] {
             FillListView();
             DoubleClickItem(kWindow, "超级列表框1", 0);
         }},
        {"超级列表框1", UnitEvent::ContentChanged, {}},
        {"标签1", UnitEvent::Click, {}},
        {"分组框1", UnitEvent::SelectionChanged, {}},
    };
    // Other tests of this program leave their own handlers registered: only the change counts.
    const Texts before = CheckHandlerBindings();
    for (const Case& c : cases) {
        SCOPED_TRACE(ToQString(c.unit).toStdString() + " event " +
                     std::to_string(static_cast<int>(c.event)));
        int raised = 0;
        // For a pair the kind never raises, registering the handler must add exactly one problem
        // to the bindings check; for a raised pair it must add none.
        RegisterUnitHandler(kWindow, c.unit, c.event, [&raised] { ++raised; });
        Texts problems = CheckHandlerBindings();
        // Problems present before the loop are dropped, so only what this registration adds is
        // counted.
        std::erase_if(problems, [&](const Text& p) {
            return std::find(before.begin(), before.end(), p) != before.end();
        });
        EXPECT_EQ(problems.size(), c.act ? 0u : 1u);
        if (c.act) {
            // Each act runs in its own program run with the window freshly loaded.
            RunProgramInRuntime([&] {
                LoadWindow(kWindow);
                c.act();
            });
            EXPECT_GT(raised, 0);
        }
        // The handler is removed so that the next case's check sees only that case's change.
        RegisterUnitHandler(kWindow, c.unit, c.event, {});
    }
}

// Two queued answers cover the two boxes. A box shown with text only is recorded with the plain
// style and an empty title.
TEST_F(RuntimeTest, MessageBoxesAreRecordedWithTextStyleAndTitle) {
    AnswerNextMessageBox();
    AnswerNextMessageBox();
    RunProgramInRuntime([] {
        ShowMessageBox("请选择用户名称。", kWarningMessage, "密码提示");
        ShowMessageBox("您是第一次使用本软件");
    });
    EXPECT_EQ(MessageBoxes(),
              (std::vector<MessageRecord>{{"请选择用户名称。", kWarningMessage, "密码提示"},
                                          {"您是第一次使用本软件", kPlainMessage, ""}}));
}

TEST(RuntimeStrictSession, AnUnexpectedPromptIsReportedAndDismissed) {
    std::vector<Text> unexpected;
    // The callback receives one line for each prompt nothing answered; the run goes on past both,
    // so the message box and the modal load each give one line.
    BeginStrictSession([&](const Text& what) { unexpected.push_back(what); });
    RunProgramInRuntime([] {
        ShowMessageBox("没人回答");
        LoadWindow(kDialog, {}, true);
    });
    EndStrictSession();
    EXPECT_EQ(unexpected, (std::vector<Text>{"message box: 没人回答", "modal window: TestDialog"}));
}

struct PropertyCase {
    const char* name;
    Text unit;
    UnitProperty property;
    // Holds a Text, an int or a bool, compared with the property as it is read back.
    PropertyValue expected;
};

// Combines the runtime fixture with gtest's parameter interface alone, since TestWithParam would
// bring a second test base.
class UnitProperties : public RuntimeTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(UnitProperties, ReadFromTheStoredLayout) {
    const PropertyCase& c = GetParam();
    // The property is read after loading; an empty unit name addresses the window itself.
    RunProgramInRuntime([&] {
        LoadWindow(kWindow);
        EXPECT_EQ(GetUnitProperty(kWindow, c.unit, c.property), c.expected);
    });
}

// The stored layout holds a caption with two blanks, a group at left -10 and an edit box whose top
// counts from its group. The combo starts at item 0 of 2, and lists without a selection report -1.
INSTANTIATE_TEST_SUITE_P(
    Layout, UnitProperties,
    ::testing::Values(
        PropertyCase{"WindowTitle", "", UnitProperty::Caption, Text("测试窗口")},
        PropertyCase{"WindowWidth", "", UnitProperty::Width, 400},
        PropertyCase{"ButtonCaptionKeepsItsBlanks", "按钮1", UnitProperty::Caption, Text("确  定")},
        PropertyCase{"LabelCaption", "标签1", UnitProperty::Caption, Text("标签")},
        PropertyCase{"GroupCaption", "分组框1", UnitProperty::Caption, Text("分组")},
        PropertyCase{"NegativeLeftStaysAsStored", "分组框1", UnitProperty::Left, -10},
        PropertyCase{"UnitInsideAGroupCountsFromTheGroup", "编辑框2", UnitProperty::Top, 20},
        PropertyCase{"EmptyEditBox", "编辑框1", UnitProperty::Content, Text()},
        PropertyCase{"ComboStartsAtItsFirstItem", "组合框1", UnitProperty::CurrentItem, 0},
        PropertyCase{"ComboCount", "组合框1", UnitProperty::Count, 2},
        PropertyCase{"ListBoxWithoutCurrentItem", "列表框1", UnitProperty::CurrentItem, -1},
        PropertyCase{"ReportListWithoutCurrentItem", "超级列表框1", UnitProperty::CurrentItem, -1},
        PropertyCase{"ReportListEmpty", "超级列表框1", UnitProperty::Count, 0},
        PropertyCase{"EnabledButton", "按钮1", UnitProperty::Disabled, false},
        PropertyCase{"VisibleLabel", "标签1", UnitProperty::Visible, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each setter's value reads back at once, and Move sets left and top together.
TEST_F(RuntimeTest, PropertiesWrittenReadBack) {
    RunProgramInRuntime([] {
        LoadWindow(kWindow);
        const Unit edit(kWindow, "编辑框1");
        edit.SetContent("货单 12");
        EXPECT_EQ(edit.Content(), "货单 12");
        edit.Move(30, 40);
        EXPECT_EQ(edit.Left(), 30);
        EXPECT_EQ(edit.Top(), 40);
        edit.SetWidth(222);
        EXPECT_EQ(edit.Width(), 222);
        edit.SetVisible(false);
        EXPECT_FALSE(edit.Visible());
        const Unit date(kWindow, "日期框1");
        date.SetValue(DateTime{2012, 3, 5});
        EXPECT_EQ(date.Value(), (DateTime{2012, 3, 5}));
        const Unit window(kWindow);
        window.SetCaption("新标题");
        EXPECT_EQ(window.Caption(), "新标题");
    });
}

TEST_F(RuntimeTest, AWrongKindOrAMissingUnitIsAFaultReportNotACrash) {
    // Two answers cover the two fault reports.
    AnswerNextMessageBox();
    AnswerNextMessageBox();
    bool afterFault = false;
    RunProgramInRuntime([&] {
        LoadWindow(kWindow);
        // The fault stops the handler, so afterFault stays false; the body still goes on to the
        // second click, as the two reports show.
        RegisterUnitHandler(kWindow, "按钮1", UnitEvent::Click, [&] {
            (void)Unit(kWindow, "标签1").Value();  // a label has no date value
            afterFault = true;
        });
        Click(kWindow, "按钮1");
        RegisterUnitHandler(kWindow, "按钮1", UnitEvent::Click,
                            [] { (void)Unit(kWindow, "没有").Caption(); });
        Click(kWindow, "按钮1");
        RegisterUnitHandler(kWindow, "按钮1", UnitEvent::Click, {});
    });
    EXPECT_FALSE(afterFault);
    ASSERT_EQ(MessageBoxes().size(), 2u);
    // rfind from position 0 checks that the report starts with this prefix; the report for the
    // missing unit must name it.
    EXPECT_EQ(MessageBoxes()[0].text.rfind("运行时错误 5：", 0), 0u);
    EXPECT_EQ(MessageBoxes()[0].style, kWarningMessage);
    EXPECT_NE(MessageBoxes()[1].text.find("没有"), Text::npos);
}

// ArrayMember counts from 1 here: 0 and -1 report fault 4, 3 lies past the two members and reports
// fault 1, and 2 reads the second member.
TEST_F(RuntimeTest, AnArrayIndexOutsideTheMembersIsFaultOneOrFour) {
    struct Case {
        int index;
        const char* reportStart;
    };
    const Case cases[] = {{0, "运行时错误 4："}, {-1, "运行时错误 4："}, {3, "运行时错误 1："}};
    const std::vector<Text> members = {"甲", "乙"};
    for (const Case& c : cases) {
        // Each case queues an answer for its report; the fault ends that program run before read
        // is set.
        AnswerNextMessageBox();
        bool read = false;
        RunProgramInRuntime([&] {
            (void)ArrayMember(members, c.index);
            read = true;
        });
        EXPECT_FALSE(read) << c.index;
        ASSERT_FALSE(MessageBoxes().empty());
        EXPECT_EQ(MessageBoxes().back().text.rfind(c.reportStart, 0), 0u) << c.index;
    }
    RunProgramInRuntime([&] { EXPECT_EQ(ArrayMember(members, 2), "乙"); });
}

TEST_F(RuntimeTest, ScreenSizeCanBeStoodIn) {
    // Both getters report the size that was set; after 0, 0 the width must be positive again.
    SetScreenSize(1280, 1024);
    EXPECT_EQ(GetScreenWidth(), 1280);
    EXPECT_EQ(GetScreenHeight(), 1024);
    SetScreenSize(0, 0);
    EXPECT_GT(GetScreenWidth(), 0);
}

}  // namespace

namespace {

// A message box's button and the print dialogs are Qt's own; on a system with Qt's translations
// they read as the rest of the program does.
TEST(RuntimeTexts, QtsOwnTextsSpeakTheProgramsLanguage) {
    // The call must succeed before Qt's own texts are compared with their translations.
    ASSERT_TRUE(UseProgramLanguageForRuntimeTexts());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral(u"确定"));
    EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"),
              QStringLiteral(u"打印预览"));
}

}  // namespace
