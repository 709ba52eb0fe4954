// The add and modify windows against a real Record.mdb in a temporary program folder, opened as
// the icon bar opens them.
#include <filesystem>
#include <functional>
#include <ostream>

#include "app/globals.h"
#include "ledger/add_window.h"
#include "ledger/delete_records.h"
#include "ledger/entry_buffer.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "ledger/modify_window.h"
#include "ledger/save_record.h"
#include "platform/forms/unit_handles.h"
#include "platform/text/encoding.h"
#include "support/icon_bar_opening.h"
#include "support/runtime_fixture.h"

// Failures show the record's texts, not its bytes.
static void PrintTo(const LedgerRecord& record, std::ostream* out) {
    // Writes each text followed by a bar, then the date. So Record("甲", "1", "W1") prints seven
    // texts ending in "W1|", then 2012-03-05 in ToText's form.
    for (const Text& text : record.texts) *out << ToQString(text).toStdString() << "|";
    *out << ToQString(ToText(record.date)).toStdString();
}

namespace {

using namespace runtime_testing;

// Builds seven texts in record order, where only positions 0, 3 and 6 vary and the date is fixed.
// Tests choose the last argument to meet or avoid another record's waybill.
LedgerRecord Record(const Text& name, const Text& amount, const Text& waybill) {
    return {{name, "北京市海淀区", "13800000000", amount, "顺路物流", "010-12345678", waybill},
            {2012, 3, 5}};
}

// The units of the panel in record order, with each one's text as the record holds it.
void TypeRecord(const Text& window, const LedgerRecord& record) {
    // Assumes kEntryTextUnits lists the panel's units in the same order as record.texts. The date
    // is set on the date box directly rather than typed.
    for (std::size_t i = 0; i < kEntryTextUnits.size(); ++i)
        TypeText(window, kEntryTextUnits[i], record.texts[i]);
    DateBox(window, kEntryDateUnit).SetValue(record.date);
}

// Each test starts with the main window loaded over a fresh empty ledger, with the shared globals
// cleared so no edit mode, filter or selection carries over.
class EditWindowsTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The clock is fixed, so a freshly opened add window shows the date 2013-01-02 without the
        // time.
        SetClockForTests([] { return DateTime{2013, 1, 2, 3, 4, 5}; });
        ListFilter.clear();
        EditMode.clear();
        SelectedRecordCondition.clear();
        BindLedgerHandlers();
        LoadWindow(kMainWindow);
        FreshLedger();
    }
    void TearDown() override {
        // The modeless modify window may still be open when a test ends, so it is unloaded before
        // the main window.
        UnloadWindow(kModifyWindow);
        UnloadWindow(kMainWindow);
        SetClockForTests({});
        RuntimeTest::TearDown();
    }

    // Deletes any earlier file, then creates and connects a new one. ModifySaveKeepsToItsOwnRecord
    // calls it again to reset the ledger between its cases.
    void FreshLedger() {
        const Text path = Folder() + "/" + kLedgerFileName;
        std::filesystem::remove(TextToUtf8Bytes(path));
        ASSERT_TRUE(CreateLedgerFile(path));
        ASSERT_TRUE(ConnectLedgerDatabase());
    }

    // Stored as the add window stores it, and listed.
    static void Store(const LedgerRecord& record) {
        // Bypasses the add window: the record goes into the entry buffer and SaveRecord runs in
        // add mode, which leaves EditMode at 添加.
        WriteEntryBuffer(record);
        EditMode = "添加";
        SaveRecord();
    }

    // The table in record order, read from the file.
    static std::vector<LedgerRecord> Stored() {
        RecordSet set(kMainWindow, kLedgerRecordSet);
        // Uses EXPECT rather than ASSERT, since gtest's ASSERT macros work only in functions
        // returning void.
        EXPECT_TRUE(set.OpenTable(kLedgerTable));
        std::vector<LedgerRecord> records(static_cast<std::size_t>(set.GetRecordCount()));
        for (LedgerRecord& record : records) {
            for (std::size_t i = 0; i < kLedgerTextFields.size(); ++i)
                set.ReadTextField(kLedgerTextFields[i], record.texts[i]);
            set.ReadDateField(kLedgerDateField, record.date);
            set.MoveNextRecord();
        }
        set.CloseRecordSet();
        return records;
    }

    static Texts Messages() {
        Texts texts;
        // The list is cumulative for the whole test, which is why tests compare sizes, take
        // back(), or slice from a count taken earlier.
        for (const MessageRecord& m : MessageBoxes()) texts.push_back(m.text);
        return texts;
    }

    // As the icon bar's "添加": modal over the main window; actions run while it shows.
    static void OpenAddWindow(Handler actions) {
        // The answer is registered before the load so it is in place when the modal window shows;
        // each caller's actions end by closing the window.
        AnswerWindow(kAddWindow, std::move(actions));
        LoadWindow(kAddWindow, kMainWindow, true);
    }

    // The row selected, then the icon bar's "修改".
    static void OpenModifyWindow(int row) {
        SelectItem(kMainWindow, kLedgerList, row);
        // Checks that selecting the row filled the main window's first entry unit before the
        // modify window opens.
        ASSERT_FALSE(EditBox(kMainWindow, kEntryTextUnits[0]).Content().empty());
        EditMode = "修改";
        test_windows::OpenModifyWindowOverMainWindow();
    }
};

TEST_F(EditWindowsTest, AddWindowSavesEachClickAndStaysOpenWithItsContents) {
    const LedgerRecord typed = Record("甲", "abc", "W1");
    EditMode = "修改";  // left from an earlier modify: the add window's save is an add all the same
    OpenAddWindow([&] {
        // A fresh add window has all seven texts empty and shows the clock's date.
        const LedgerRecord fresh = ReadRecordUnits(kAddWindow);
        EXPECT_EQ(fresh.texts, (std::array<Text, 7>{}));
        EXPECT_EQ(fresh.date, (DateTime{2013, 1, 2}));

        // Each message box a click is expected to show is answered beforehand. The successful save
        // below shows none, so the count stays at one.
        AnswerNextMessageBox();
        Click(kAddWindow, "按钮1");
        EXPECT_EQ(Messages(), Texts{"请输入编号后继续"});
        EXPECT_TRUE(IsWindowLoaded(kAddWindow));
        EXPECT_TRUE(Stored().empty());

        TypeRecord(kAddWindow, typed);
        Click(kAddWindow, "按钮1");
        EXPECT_EQ(Messages().size(), 1u);
        AnswerNextMessageBox();
        Click(kAddWindow, "按钮1");
        EXPECT_EQ(Messages().back(), "您输入的货单票号重复，请重新输入");
        EXPECT_TRUE(IsWindowLoaded(kAddWindow));
        EXPECT_EQ(ReadRecordUnits(kAddWindow), typed);
        CloseByUser(kAddWindow);
    });
    EXPECT_FALSE(IsWindowLoaded(kAddWindow));
    EXPECT_EQ(Messages().size(), 2u);
    // Only the one successful save reached the file.
    EXPECT_EQ(Stored(), std::vector<LedgerRecord>{typed});
    EXPECT_EQ(EditMode, "添加");
}

TEST_F(EditWindowsTest, ModifyWithoutAddressClosesThenRefusesAndReopensWithTheEdits) {
    const LedgerRecord stored = Record("甲", "1", "W1");
    Store(stored);
    OpenModifyWindow(0);
    EXPECT_EQ(ReadRecordUnits(kModifyWindow), stored);
    EXPECT_EQ(Unit(kModifyWindow).Caption(), "修改");

    LedgerRecord edited = stored;
    edited.texts[1].clear();
    edited.texts[3] = "2";
    TypeRecord(kModifyWindow, edited);
    // The answer runs while the message shows, so it checks that the modify window is already
    // unloaded by then.
    AnswerNextMessageBox([] { EXPECT_FALSE(IsWindowLoaded(kModifyWindow)); });
    Click(kModifyWindow, "按钮1");
    EXPECT_EQ(Messages(), Texts{"请输入客户后继续"});
    EXPECT_EQ(Stored(), std::vector<LedgerRecord>{stored});

    // The refusal left the list's row current; "修改" opens the edits again, and they save.
    EXPECT_EQ(ListView(kMainWindow, kLedgerList).CurrentItem(), 0);
    EditMode = "修改";
    // Opened directly rather than through the icon bar's helper. It comes up with the refused
    // edits, not the stored record.
    LoadWindow(kModifyWindow, kMainWindow);
    EXPECT_EQ(ReadRecordUnits(kModifyWindow), edited);
    edited.texts[1] = "上海";
    TypeText(kModifyWindow, kEntryTextUnits[1], edited.texts[1]);
    Click(kModifyWindow, "按钮1");
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Stored(), std::vector<LedgerRecord>{edited});
}

TEST_F(EditWindowsTest, ClosingTheModifyWindowSavesNothing) {
    const LedgerRecord stored = Record("甲", "1", "W1");
    Store(stored);
    OpenModifyWindow(0);
    TypeRecord(kModifyWindow, Record("乙", "2", "W2"));
    CloseByUser(kModifyWindow);
    EXPECT_FALSE(IsWindowLoaded(kModifyWindow));
    EXPECT_EQ(Stored(), std::vector<LedgerRecord>{stored});
    // The entry buffer still holds the stored record, not what was typed in the closed window.
    EXPECT_EQ(ReadEntryBuffer(), stored);
    EXPECT_TRUE(Messages().empty());
}

// Modify mode has no duplicate test, and values with quotes find their own record.
TEST_F(EditWindowsTest, ModifyTakesAnotherRecordsWaybillAndQuotedNames) {
    Store(Record("甲", "1", "W1"));
    Store(Record("O'Brien", "2", "W2"));
    OpenModifyWindow(0);
    // Row 0 takes the waybill W2 that row 1 already has, and no message appears.
    TypeText(kModifyWindow, kEntryTextUnits[6], "W2");
    Click(kModifyWindow, "按钮1");

    OpenModifyWindow(1);
    TypeText(kModifyWindow, kEntryTextUnits[2], "020-'1'");
    Click(kModifyWindow, "按钮1");

    EXPECT_TRUE(Messages().empty());
    LedgerRecord brien = Record("O'Brien", "2", "W2");
    brien.texts[2] = "020-'1'";
    EXPECT_EQ(Stored(), (std::vector<LedgerRecord>{Record("甲", "1", "W2"), brien}));
}

// While the modeless window is open the main window stays usable; its save still changes only
// the record the window was filled from, in modify mode, or nothing.
TEST_F(EditWindowsTest, ModifySaveKeepsToItsOwnRecord) {
    const LedgerRecord first = Record("甲", "1", "W1");
    const LedgerRecord second = Record("乙", "2", "W2");
    const LedgerRecord added = Record("丙", "3", "W3");
    LedgerRecord changed = first;
    changed.texts[3] = "99";
    struct Case {
        const char* step;
        std::function<void()> take;
        Texts messages;  // after the save
        std::vector<LedgerRecord> stored;
    };
    // Every case starts from the same two stored records, with row 0's amount typed as 99 in the
    // modify window. The case's step then runs before the save.
    const Case cases[] = {
        {"nothing in between", [] {}, {}, {changed, second}},
        {"another row selected",
         [] { SelectItem(kMainWindow, kLedgerList, 1); },
         {},
         {changed, second}},
        {"a record added in the add window",
         [&] {
             OpenAddWindow([&] {
                 TypeRecord(kAddWindow, added);
                 Click(kAddWindow, "按钮1");
                 CloseByUser(kAddWindow);
             });
         },
         {},
         {changed, second, added}},
        {"a refused add",
         [&] {
             OpenAddWindow([&] {
                 TypeRecord(kAddWindow, second);
                 AnswerNextMessageBox();
                 Click(kAddWindow, "按钮1");
                 CloseByUser(kAddWindow);
             });
         },
         {"您输入的货单票号重复，请重新输入"},
         {changed, second}},
        {"its record deleted",
         [] {
             ListView(kMainWindow, kLedgerList).SetChecked(0, true);
             AnswerNextMessageBox();
             DeleteCheckedRecords();
         },
         {"删除甲成功", "记录修改失败"},
         {second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        FreshLedger();
        // Messages are cumulative across cases, so this count marks where this case's own messages
        // begin.
        const std::size_t before = Messages().size();
        Store(first);
        Store(second);
        OpenModifyWindow(0);
        TypeText(kModifyWindow, kEntryTextUnits[3], "99");
        c.take();
        // Answers only the messages still to come, since those shown during the step were answered
        // there. In the deleted case the step shows 删除甲成功, so one answer remains for 记录修改失败; in
        // the refused add none remains.
        for (std::size_t i = Messages().size() - before; i < c.messages.size(); ++i)
            AnswerNextMessageBox();
        Click(kModifyWindow, "按钮1");
        const Texts all = Messages();
        EXPECT_EQ(Texts(all.begin() + static_cast<long>(before), all.end()), c.messages);
        EXPECT_EQ(Stored(), c.stored);
        // The modify window closes after every save, the failed one included.
        EXPECT_FALSE(IsWindowLoaded(kModifyWindow));
    }
}

}  // namespace
