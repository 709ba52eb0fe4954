// The icon bar: each icon's window, its parent and modality, and the commands that open none.
#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QWidget>

#include "accounts/user_database.h"
#include "app/globals.h"
#include "app/icon_bar.h"
#include "app/program_entry.h"
#include "app/program_folder_test.h"
#include "app/window_bindings.h"
#include "ledger/entry_buffer.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "ledger/ledger_rows.h"
#include "platform/forms/application.h"
#include "platform/forms/runtime.h"
#include "platform/forms/unit_handles.h"
#include "platform/net/com.h"
#include "support/runtime_fixture.h"

using namespace runtime_testing;

namespace {

// Object name of the main window's icon list. The tests double-click its items by index: 0 add, 1
// batch add, 2 modify, 3 delete, 4 print, 5 tracking, 6 office lookup, 7 password and 8 quit.
const Text kIconBar = "菜单项";

// Returns the first visible top-level widget with this object name, or nullptr. A loaded but
// hidden window counts as not open, so a test can check that a window has gone after it closed.
QWidget* OpenWindow(const Text& name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == ToQString(name) && widget->isVisible()) return widget;
    return nullptr;
}

// Only the name (text 0) and the waybill (text 6) vary between records. Every record gets "10" as
// text 3 and the date 2012-03-05, which the list shows as columns 3 and 7.
LedgerRecord Record(const Text& name, const Text& waybill) {
    return {{name, "北京市海淀区", "13800000000", "10", "顺路物流", "010-12345678", waybill},
            {2012, 3, 5}};
}

// Appends one record through the main window's ledger record set, writing the seven text fields in
// order and then the date. The ASSERTs return from this helper if the table will not open or the
// record will not store.
void Store(const LedgerRecord& record) {
    RecordSet set(kMainWindow, kLedgerRecordSet);
    ASSERT_TRUE(set.OpenTable(kLedgerTable));
    set.AppendRecord();
    for (std::size_t i = 0; i < 7; ++i) set.WriteTextField(kLedgerTextFields[i], record.texts[i]);
    set.WriteDateField(kLedgerDateField, record.date);
    ASSERT_TRUE(set.StoreRecord());
    set.CloseRecordSet();
}

// The whole program, logged in (and greeted on its first start); the test's actions run in the
// main window and the program then ends.
class IconBar : public ProgramFolderTest {
protected:
    // Queues answers in the order the program shows its windows: login as list entry 0 with "793",
    // then the greeting on the first start only, then the actions in the main window. It returns
    // the program's exit code once RunProgram ends.
    int Run(Handler actions, bool endAfterwards = true) {
        AnswerWindow("LoginWindow", [] { test_users::LogIn(0, "793"); });
        // The greeting appears only on a test's first Run, which is why DeleteTellsWhatItDid
        // expects it as the first message. Later Runs in the same test must not queue an answer
        // for it.
        if (m_starts++ == 0) AnswerNextMessageBox();
        AnswerWindow(kMainWindow, [actions = std::move(actions), endAfterwards] {
            actions();
            // Passing false suits actions that end the program themselves, as the quit icon does.
            if (endAfterwards) EndProgram();
        });
        return RunProgramInRuntime(RunProgram);
    }

    // Each case of a table starts from an empty ledger.
    static void EmptyLedger() {
        RecordSet set(kMainWindow, kLedgerRecordSet);
        set.OpenTable(kLedgerTable);
        // The count is read once, and one record is deleted per step, moving to the next each
        // time. Later Runs in a test reopen the same ledger, so earlier cases' records would
        // otherwise still be there.
        for (int n = set.GetRecordCount(); n > 0; --n) {
            set.DeleteCurrentRecord();
            set.MoveNextRecord();
        }
        set.CloseRecordSet();
    }

    // Two records in the list; the first one selected unless told otherwise.
    static void ListTwoRecords(bool select = true) {
        Store(Record("甲", "W1"));
        Store(Record("乙", "W2"));
        RefreshLedgerList();
        // Selecting row 0 loads 甲 into the main window's entry boxes, which the modify tests rely
        // on.
        if (select) SelectItem(kMainWindow, kLedgerList, 0);
    }

    int m_starts = 0;
};

// Describes one icon: its index in the icon bar, the name of the window it opens, and whether that
// window's parent is the main window rather than none.
struct ModalIcon {
    int item;
    const char* window;
    bool parentIsMain;
};

TEST_F(IconBar, EachModalIconOpensItsWindowOverItsParent) {
    const ModalIcon icons[] = {
        {0, "AddWindow", true},      {1, "BatchAddWindow", true},     {4, "PrintWindow", true},
        {5, "TrackingWindow", true}, {6, "OfficeLookupWindow", true}, {7, "PasswordWindow", false},
    };
    // Each icon gets its own program start. The window's checks run in its answer while it is
    // shown, and the answer then closes the window as a user would.
    for (const ModalIcon& icon : icons) {
        SCOPED_TRACE(icon.window);
        bool shown = false;
        // A nonzero exit code or an answer that never ran (shown false) fails the case.
        const int code = Run([&] {
            AnswerWindow(icon.window, [&] {
                QWidget* window = OpenWindow(icon.window);
                ASSERT_NE(window, nullptr);
                shown = true;
                EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
                QWidget* parent = window->parentWidget();
                if (icon.parentIsMain) {
                    ASSERT_NE(parent, nullptr);
                    EXPECT_EQ(FromQString(parent->objectName()), kMainWindow);
                } else {
                    EXPECT_EQ(parent, nullptr);
                }
                CloseByUser(icon.window);
            });
            DoubleClickItem(kMainWindow, kIconBar, icon.item);
            // The modal load returned only when its window closed.
            EXPECT_EQ(OpenWindow(icon.window), nullptr);
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(shown);
    }
}

// Two setups: no row is current, or a row is current but its customer name box was emptied. In
// both cases modify must only show the prompt.
TEST_F(IconBar, ModifyNeedsASelectedRecordWithACustomerName) {
    // No row current; then a row whose loaded customer name was emptied.
    const std::function<void()> setups[] = {
        [] { ListTwoRecords(false); },
        [] {
            ListTwoRecords();
            EditBox(kMainWindow, kEntryTextUnits[0]).SetContent({});
        },
    };
    for (const auto& setup : setups) {
        Run([&] {
            setup();
            // Set beforehand so the test can prove that a refused modify leaves EditMode as it
            // was.
            EditMode = "添加";
            AnswerNextMessageBox();
            DoubleClickItem(kMainWindow, kIconBar, 2);
            EXPECT_FALSE(IsWindowLoaded("ModifyWindow"));
            EXPECT_EQ(EditMode, "添加");
            ASSERT_FALSE(MessageBoxes().empty());
            EXPECT_EQ(MessageBoxes().back().text, "请选择需要修改的记录后继续");
            EXPECT_EQ(MessageBoxes().back().style, 0);
            EXPECT_TRUE(MessageBoxes().back().title.empty());
        });
    }
}

// Counts the hidings of the windows of a name: a window shown, hidden and shown again at once
// may be left unshown by a window manager.
class HideCounter : public QObject {
public:
    // Installs an application-wide filter that counts Hide events of every object with this name.
    // It returns false, so each event still reaches its target. The filter is removed when the
    // counter is destroyed.
    explicit HideCounter(const Text& window) : m_window(ToQString(window)) {
        qApp->installEventFilter(this);
    }
    ~HideCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->objectName() == m_window) ++hides;
        return false;
    }
    int hides = 0;

private:
    QString m_window;
};

// The expected position follows the centring rule that CentringTruncatesTowardZero checks. Left
// and Top are relative to the main window's client area, which is why mapToGlobal gives the
// child's screen position.
TEST_F(IconBar, ModifyOpensOneCentredChildAndTheMainWindowStaysUsable) {
    Run([] {
        ListTwoRecords();
        const HideCounter counter("ModifyWindow");
        DoubleClickItem(kMainWindow, kIconBar, 2);
        EXPECT_EQ(counter.hides, 0) << "shown, hidden and shown again";
        EXPECT_EQ(EditMode, "修改");
        QWidget* modify = OpenWindow("ModifyWindow");
        ASSERT_NE(modify, nullptr);
        ASSERT_NE(modify->parentWidget(), nullptr);
        EXPECT_EQ(FromQString(modify->parentWidget()->objectName()), kMainWindow);
        EXPECT_EQ(modify->windowModality(), Qt::NonModal);
        const Unit main(kMainWindow);
        const Unit inner("ModifyWindow");
        EXPECT_EQ(inner.Left(), static_cast<int>(main.Width() / 2.0 - inner.Width() / 2.0));
        EXPECT_EQ(inner.Top(), static_cast<int>(main.Height() / 2.0 - inner.Height() / 2.0));
        // Its place is its client area's within the main window's, whatever its frame is.
        const QPoint place(inner.Left(), inner.Top());
        EXPECT_EQ(modify->geometry().topLeft(), OpenWindow(kMainWindow)->mapToGlobal(place));
        EXPECT_EQ(EditBox("ModifyWindow", "编辑框1").Content(), "甲");

        // The main window still takes a selection while the modify window is open.
        SelectItem(kMainWindow, kLedgerList, 1);
        // Row 1's name appearing in the main entry box shows that the modify window does not block
        // the main window.
        EXPECT_EQ(EditBox(kMainWindow, kEntryTextUnits[0]).Content(), "乙");

        // A second command brings the same window to the front with its edits.
        TypeText("ModifyWindow", "编辑框2", "改过的地址");
        // A second modify command must reuse the same widget, keep the typed address, and neither
        // move nor hide the window.
        DoubleClickItem(kMainWindow, kIconBar, 2);
        EXPECT_EQ(OpenWindow("ModifyWindow"), modify);
        EXPECT_EQ(EditBox("ModifyWindow", "编辑框2").Content(), "改过的地址");
        // Centred again, it stays where it was, shown all along.
        EXPECT_EQ(QPoint(inner.Left(), inner.Top()), place);
        EXPECT_EQ(modify->geometry().topLeft(), OpenWindow(kMainWindow)->mapToGlobal(place));
        EXPECT_EQ(counter.hides, 0);
    });
}

// The first delete has no checked rows and only prompts. The second deletes both checked rows and
// shows one message per record, so two answers are queued.
TEST_F(IconBar, DeleteTellsWhatItDid) {
    Run([] {
        ListTwoRecords();
        AnswerNextMessageBox();
        DoubleClickItem(kMainWindow, kIconBar, 3);
        SetChecked(kMainWindow, kLedgerList, 0, true);
        SetChecked(kMainWindow, kLedgerList, 1, true);
        AnswerNextMessageBox();
        AnswerNextMessageBox();
        DoubleClickItem(kMainWindow, kIconBar, 3);
        EXPECT_EQ(ListView(kMainWindow, kLedgerList).ItemCount(), 0);
    });
    Texts texts;
    for (const auto& message : MessageBoxes()) texts.push_back(message.text);
    const Texts expected = {"您是第一次使用本软件，使用方法：双击图标即可！",
                            "请勾选需要删除的记录后继续", "删除甲成功", "删除乙成功"};
    EXPECT_EQ(texts, expected);
}

// Runs once without and once with a modify window holding unsaved text. Quit must end the program
// in both cases, with exit code 0 and no window left.
TEST_F(IconBar, QuitEndsTheProgramAtOnceEvenWithTheModifyWindowOpen) {
    for (const bool modifyOpen : {false, true}) {
        SCOPED_TRACE(modifyOpen ? "modify window open" : "alone");
        // Taken before each start so the check after it counts only this start's COM releases.
        const int uninitialised = ComUninitializeCount();
        const int code = Run(
            [&] {
                if (modifyOpen) {
                    // The first case stored nothing, but this guard keeps a later start from
                    // adding the two records again.
                    if (ListView(kMainWindow, kLedgerList).ItemCount() == 0) ListTwoRecords();
                    SelectItem(kMainWindow, kLedgerList, 0);
                    DoubleClickItem(kMainWindow, kIconBar, 2);
                    TypeText("ModifyWindow", "编辑框1", "不该保存");
                }
                DoubleClickItem(kMainWindow, kIconBar, 8);
            },
            false);
        EXPECT_EQ(code, 0);
        // The exit routine ran once: it releases both matchers' COM.
        EXPECT_EQ(ComUninitializeCount() - uninitialised, 2);
        EXPECT_EQ(OpenWindow("ModifyWindow"), nullptr);
        EXPECT_EQ(OpenWindow(kMainWindow), nullptr);
    }
    // Nothing was saved: a new start lists the record unchanged.
    Run([] { EXPECT_EQ(ListView(kMainWindow, kLedgerList).CellText(0, 0), "甲"); });
}

// Sends real mouse events to the list's viewport, so the event path itself is tested rather than
// the runtime's DoubleClickItem.
TEST_F(IconBar, RealMouseDoubleClickRunsTheIconAndNothingElseDoes) {
    Run([] {
        auto* bar = OpenWindow(kMainWindow)->findChild<QListWidget*>(ToQString(kIconBar));
        ASSERT_NE(bar, nullptr);
        QWidget* viewport = bar->viewport();
        const QPoint deleteIcon = bar->visualItemRect(bar->item(3)).center();

        // A single click only makes the icon current.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, deleteIcon);
        // The one message so far is the first start's greeting: a single click ran no command.
        EXPECT_EQ(bar->currentRow(), 3);
        EXPECT_EQ(MessageBoxes().size(), 1u);

        AnswerNextMessageBox();
        // The double-click runs delete with no row checked, so its prompt becomes the second
        // message.
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, deleteIcon);
        ASSERT_EQ(MessageBoxes().size(), 2u);
        EXPECT_EQ(MessageBoxes().back().text, "请勾选需要删除的记录后继续");

        // Empty space beyond the last icon: nothing runs, though an icon is still current.
        const QRect last = bar->visualItemRect(bar->item(bar->count() - 1));
        // A point 40 pixels right of the last icon; the ASSERT makes sure no item lies there
        // before the double-click.
        const QPoint empty(last.right() + 40, last.center().y());
        ASSERT_EQ(bar->itemAt(empty), nullptr);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, empty);
        EXPECT_EQ(MessageBoxes().size(), 2u);
    });
}

TEST_F(IconBar, ModifyOpenedOnOneRowSavesThatRowAfterAnAddAndAnotherSelection) {
    Run([] {
        ListTwoRecords();
        DoubleClickItem(kMainWindow, kIconBar, 2);
        // The modify window is opened on row 0 (甲). Its save must change that row even after an
        // add and a new selection of row 1.
        TypeText("ModifyWindow", "编辑框2", "新地址");

        AnswerWindow("AddWindow", [] {
            TypeText("AddWindow", "编辑框1", "丙");
            TypeText("AddWindow", "编辑框2", "上海");
            TypeText("AddWindow", "编辑框8", "W3");
            Click("AddWindow", "按钮1");
            CloseByUser("AddWindow");
        });
        DoubleClickItem(kMainWindow, kIconBar, 0);
        SelectItem(kMainWindow, kLedgerList, 1);

        // Row 2 is 丙 from the add. Row 1 (乙) keeps its address, so the save did not follow the
        // selection.
        Click("ModifyWindow", "按钮1");
        const ListView list(kMainWindow, kLedgerList);
        ASSERT_EQ(list.ItemCount(), 3);
        EXPECT_EQ(list.CellText(0, 0), "甲");
        EXPECT_EQ(list.CellText(0, 1), "新地址");
        EXPECT_EQ(list.CellText(1, 0), "乙");
        EXPECT_EQ(list.CellText(1, 1), "北京市海淀区");
        EXPECT_EQ(list.CellText(2, 0), "丙");
    });
}

// Another window's refused save leaves its values in EntryBuffer; the modify window must still
// open on the selected record as stored, and its save change that record alone. Only the user's
// own edits of that record, after its modify was refused, come back.
TEST_F(IconBar, ModifyOpensOnTheSelectedRecordWhateverWasRefusedBefore) {
    // shownAddress is "" only for the refused modify, where the user's own emptied address comes
    // back.
    struct Case {
        const char* refused;
        std::function<void()> refuse;
        Text shownAddress;  // 甲's address as the modify window opens
    };
    const Case cases[] = {
        {"an add of another record's waybill",
         [] {
             AnswerWindow("AddWindow", [] {
                 TypeText("AddWindow", "编辑框1", "丙");
                 TypeText("AddWindow", "编辑框2", "上海");
                 TypeText("AddWindow", "编辑框8", "W2");
                 AnswerNextMessageBox();
                 Click("AddWindow", "按钮1");
                 CloseByUser("AddWindow");
             });
             DoubleClickItem(kMainWindow, kIconBar, 0);
         },
         "北京市海淀区"},
        {"a batch whose every row is refused",
         [] {
             AnswerWindow("BatchAddWindow", [] {
                 // Eight cells for grid row 1. The seventh cell repeats 乙's waybill W2, so the
                 // batch refuses the row.
                 const Texts row = {"丙", "上海", "", "", "", "", "W2", ""};
                 for (int c = 0; c < 8; ++c)
                     TypeGridCell("BatchAddWindow", "高级表格1", 1, c,
                                  row[static_cast<std::size_t>(c)]);
                 AnswerNextMessageBox();  // the duplicate
                 AnswerNextMessageBox();  // what was saved and what was not
                 Click("BatchAddWindow", "按钮2");
                 CloseByUser("BatchAddWindow");
             });
             DoubleClickItem(kMainWindow, kIconBar, 1);
         },
         "北京市海淀区"},
        {"a modify of the same record without an address",
         [] {
             DoubleClickItem(kMainWindow, kIconBar, 2);
             TypeText("ModifyWindow", "编辑框2", {});
             AnswerNextMessageBox();
             Click("ModifyWindow", "按钮1");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        Run([&] {
            EmptyLedger();
            ListTwoRecords();
            c.refuse();
            // Each refusal must leave row 0 current, so the following modify opens on 甲.
            ASSERT_EQ(ListView(kMainWindow, kLedgerList).CurrentItem(), 0);

            DoubleClickItem(kMainWindow, kIconBar, 2);
            ASSERT_TRUE(IsWindowLoaded("ModifyWindow"));
            EXPECT_EQ(EditBox("ModifyWindow", "编辑框1").Content(), "甲");
            EXPECT_EQ(EditBox("ModifyWindow", "编辑框2").Content(), c.shownAddress);
            EXPECT_EQ(EditBox("ModifyWindow", "编辑框8").Content(), "W1");
            TypeText("ModifyWindow", "编辑框2", "新地址");
            Click("ModifyWindow", "按钮1");

            const ListView list(kMainWindow, kLedgerList);
            ASSERT_EQ(list.ItemCount(), 2);
            EXPECT_EQ(list.CellText(0, 0), "甲");
            EXPECT_EQ(list.CellText(0, 1), "新地址");
            EXPECT_EQ(list.CellText(0, 6), "W1");
            EXPECT_EQ(list.CellText(1, 0), "乙");
            EXPECT_EQ(list.CellText(1, 1), "北京市海淀区");
            EXPECT_EQ(list.CellText(1, 6), "W2");
        });
    }
}

// A date box takes no date before 0100-01-01: a record dated earlier is not opened for a modify
// that would store another date, and a later one keeps its date through it.
TEST_F(IconBar, ModifyKeepsARecordsDateOrRefusesIt) {
    // opens says whether modify may open the record. Only the dates before 0100-01-01 are refused.
    struct Case {
        DateTime stored;
        bool opens;
    };
    const Case cases[] = {{{1, 1, 1}, false},        {{99, 3, 5}, false},
                          {{100, 1, 1}, true},       {{500, 1, 1}, true},
                          {{1752, 9, 13}, true},     {{1752, 9, 14}, true},
                          {{9999, 12, 31}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ToQString(ToText(c.stored)).toStdString());
        Run([&] {
            EmptyLedger();
            LedgerRecord record = Record("甲", "W1");
            record.date = c.stored;
            Store(record);
            RefreshLedgerList();
            SelectItem(kMainWindow, kLedgerList, 0);
            if (!c.opens) AnswerNextMessageBox();
            DoubleClickItem(kMainWindow, kIconBar, 2);
            EXPECT_EQ(IsWindowLoaded("ModifyWindow"), c.opens);
            if (c.opens) {
                // Box 4 holds the list's column 3, so an opened case turns "10" into "99" and
                // keeps column 7's date.
                TypeText("ModifyWindow", "编辑框4", "99");
                Click("ModifyWindow", "按钮1");
            } else {
                ASSERT_FALSE(MessageBoxes().empty());
                EXPECT_EQ(MessageBoxes().back().text,
                          "这条记录的日期 " + ToText(c.stored) +
                              " 超出本软件能处理的日期范围（0100-01-01 至 9999-12-31），不能修改。");
            }
            const ListView list(kMainWindow, kLedgerList);
            ASSERT_EQ(list.ItemCount(), 1);
            // A refused case stores nothing, so column 3 keeps the "10" that Record wrote.
            EXPECT_EQ(list.CellText(0, 3), c.opens ? "99" : "10");
            EXPECT_EQ(list.CellText(0, 7), ToText(c.stored));
        });
    }
}

// Another tool may store a date with a time of day. The condition that finds a row names its day
// only: that is its day-only twin's record, or none. The row shows its time, and modify and
// delete refuse it, changing nothing.
TEST_F(IconBar, ModifyAndDeleteRefuseARowWhoseDateHasATimeOfDay) {
    const Text refusal = "这条记录的内容无法准确读取，不能修改或删除。";
    for (const bool twin : {false, true}) {
        SCOPED_TRACE(twin ? "beside its day-only twin" : "alone");
        Run([&] {
            EmptyLedger();
            LedgerRecord record = Record("李四", "W1");
            // The record stored first carries a time of day. In the twin case, a copy with the
            // same fields and the bare day is stored after it.
            record.date = {2026, 3, 4, 8, 30, 0};
            Store(record);
            record.date = {2026, 3, 4};
            if (twin) Store(record);
            RefreshLedgerList();
            const std::vector<Texts> before = ListedRows();
            ASSERT_EQ(before[0][7], "2026-03-04 08:30:00");
            // Earlier messages, such as the greeting, are left out of the comparison below.
            const std::size_t shown = MessageBoxes().size();

            SelectItem(kMainWindow, kLedgerList, 0);
            DoubleClickItem(kMainWindow, kIconBar, 2);
            ASSERT_TRUE(IsWindowLoaded("ModifyWindow"));
            TypeText("ModifyWindow", "编辑框4", "99");
            // The modify window opens, but its save is refused with a message. The delete below is
            // then refused as well, with its own message.
            AnswerNextMessageBox();
            Click("ModifyWindow", "按钮1");

            SetChecked(kMainWindow, kLedgerList, 0, true);
            AnswerNextMessageBox();
            DoubleClickItem(kMainWindow, kIconBar, 3);

            Texts texts;
            for (std::size_t i = shown; i < MessageBoxes().size(); ++i)
                texts.push_back(MessageBoxes()[i].text);
            EXPECT_EQ(texts, (Texts{refusal, "删除李四失败：" + refusal}));
            EXPECT_EQ(ListedRows(), before);
        });
    }
}

// Outer and inner sizes, and the left and top that centring must give.
struct Centring {
    int outerWidth, outerHeight, innerWidth, innerHeight, left, top;
};

TEST_F(IconBar, CentringTruncatesTowardZero) {
    // Worked numbers: (1288-670)/2 = 309 and 1002/2-175/2 = 413.5, so 413. Then 501/2-670/2 =
    // -84.5 gives -84, not -85, and 200-87.5 = 112.5 gives 112.
    const Centring cases[] = {
        {1288, 1002, 670, 175, 309, 413},
        {501, 400, 670, 175, -84, 112},
    };
    Run([&] {
        const Unit outer(kMainWindow);
        const Unit inner("AddWindow");
        for (const Centring& c : cases) {
            // Each case loads the add window afresh and hides it. Centring must show it again, and
            // the window is unloaded before the next case.
            LoadWindow("AddWindow");
            outer.SetWidth(c.outerWidth);
            outer.SetHeight(c.outerHeight);
            ASSERT_EQ(outer.Width(), c.outerWidth);
            ASSERT_EQ(inner.Width(), c.innerWidth);
            inner.SetVisible(false);
            CenterChildWindow(kMainWindow, "AddWindow");
            EXPECT_EQ(inner.Left(), c.left);
            EXPECT_EQ(inner.Top(), c.top);
            EXPECT_TRUE(inner.Visible());
            UnloadWindow("AddWindow");
        }
    });
}

}  // namespace
