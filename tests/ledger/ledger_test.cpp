// The ledger in the main window against a real Record.mdb in a temporary program folder.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "app/globals.h"
#include "ledger/delete_records.h"
#include "ledger/entry_buffer.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "ledger/save_record.h"
#include "ledger/selection_filters.h"
#include "ledger_rows.h"
#include "ledger_window.h"
#include "platform/data/condition.h"
#include "platform/files/files.h"
#include "platform/forms/unit_handles.h"
#include "platform/text/encoding.h"

namespace {

using runtime_testing::AnswerNextMessageBox;
using runtime_testing::MessageBoxes;

// Name, address, phone, amount, carrier, carrier phone and waybill are list columns 0 to 6, and
// the date is column 7. Only name, amount, waybill and date vary between records.
LedgerRecord Record(const Text& name, const Text& amount = "10", const Text& waybill = "W1",
                    const DateTime& date = {2012, 3, 5}) {
    return {{name, "北京市海淀区", "13800000000", amount, "顺路物流", "010-12345678", waybill},
            date};
}

class LedgerTest : public LedgerWindowTest {
protected:
    void SetUp() override {
        LedgerWindowTest::SetUp();
        // The clock returns m_now, so the use-time captions and recording.ini are predictable.
        // Tests move time forward by assigning m_now.
        SetClockForTests([this] { return m_now; });
    }
    void TearDown() override {
        // The clock and forced read-only are reset before the base teardown, even when a test
        // fails, so they cannot leak into the next test.
        SetClockForTests({});
        record_set_testing::ForceReadOnly(false);
        LedgerWindowTest::TearDown();
    }

    void MakeLedger() {
        ASSERT_TRUE(CreateLedgerFile(m_path));
        ASSERT_TRUE(ConnectLedgerDatabase());
    }

    // Stored through the record set, as a save stores them.
    void Store(const LedgerRecord& record) {
        // Goes through the same RecordSet calls a save makes, so stored text and date take the
        // same form that saved records do.
        RecordSet set(kMainWindow, kLedgerRecordSet);
        ASSERT_TRUE(set.OpenTable(kLedgerTable));
        set.AppendRecord();
        for (std::size_t i = 0; i < 7; ++i)
            set.WriteTextField(kLedgerTextFields[i], record.texts[i]);
        set.WriteDateField(kLedgerDateField, record.date);
        ASSERT_TRUE(set.StoreRecord());
        set.CloseRecordSet();
    }

    // Many rows in one transaction of the test's own.
    void StoreAmounts(const Text& amount, int count) {
        // Writes straight to the file, under the test's own transaction, with one prepared
        // statement reused for every row. Each row has name x and the same date; only the amount
        // varies. SQLITE_TRANSIENT makes SQLite take its own copy of the bound text.
        sqlite3* db = nullptr;
        sqlite3_open(TextToUtf8Bytes(m_path).c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const std::string sql = TextToUtf8Bytes(
            "INSERT INTO daishou (客户名称, 货款金额, 日期) VALUES ('x', ?, '2012-03-05')");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
        const std::string value = TextToUtf8Bytes(amount);
        for (int i = 0; i < count; ++i) {
            sqlite3_bind_text(insert, 1, value.c_str(), -1, SQLITE_TRANSIENT);
            // Each step inserts one row; reset readies the statement for the next bind.
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    std::vector<Texts> Rows() const { return ListedRows(); }
    Texts Names() const {
        Texts names;
        for (const Texts& row : Rows()) names.push_back(row[0]);
        return names;
    }
    static Text Caption(const Text& unit) { return Unit(kMainWindow, unit).Caption(); }
    // Count and Sum give the exact captions expected in 标签10 and 标签12.
    static Text Count(int n) { return "当前合计代收货款有： " + ToText(n) + " 张"; }
    static Text Sum(const Text& sum) { return "当前合计代收货款有： " + sum + " 元"; }

    void PutInBuffer(const LedgerRecord& record) { WriteEntryBuffer(record); }

    // Queues one answer for each message box the save should show, then sets EditMode, whose text
    // picks add or modify in SaveRecord.
    void Save(const Text& mode, int messages = 0) {
        for (int i = 0; i < messages; ++i) AnswerNextMessageBox();
        EditMode = mode;
        SaveRecord();
    }

    DateTime m_now{2013, 1, 2, 3, 4, 5};
};

// FormatDateYmd drops the time and pads month and day to two digits but leaves the year unpadded
// (999). Dates are wrapped in #, and single quotes in values are doubled. The keyword form keeps
// surrounding blanks.
TEST(LedgerConditions, FormsAndDates) {
    EXPECT_EQ(FormatDateYmd({2012, 3, 5, 10, 11, 12}), "2012-03-05");
    EXPECT_EQ(FormatDateYmd({2012, 12, 25}), "2012-12-25");
    EXPECT_EQ(FormatDateYmd({999, 1, 5}), "999-01-05");
    EXPECT_EQ(DateRangeCondition({2012, 3, 1}, {2012, 3, 31}),
              "日期>=#2012-03-01# and 日期<=#2012-03-31#");
    EXPECT_EQ(DuplicateCondition("A'1"), "货单票号='A''1'");
    EXPECT_EQ(KeywordCondition(" k "),
              "客户名称 like ' k ' or 客户地址 like ' k ' or 客户电话 like ' k ' or 货款金额 like "
              "' k ' or "
              "物流名称 like ' k ' or 物流电话 like ' k ' or 货单票号 like ' k '");
    EXPECT_EQ(
        SelectedRecordConditionOf({"客户名称", "货单票号", "日期"}, {"O'B", "1", "2012-03-05"}),
        "客户名称='O''B' AND 货单票号='1' AND 日期=#2012-03-05#");
}

// On the first refresh 标签19 shows its first-use text and 标签20 shows now. On the next, the stored
// time moves to 标签19. A 100-character file shows as its first 64 characters.
TEST_F(LedgerTest, EmptyTableAndUseTimes) {
    MakeLedger();
    RefreshLedgerList();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Caption("标签10"), Count(0));
    EXPECT_EQ(Caption("标签12"), Sum("0"));
    EXPECT_EQ(Caption("标签19"), "第一次使用！");
    EXPECT_EQ(Caption("标签20"), "2013-01-02 03:04:05");
    // The file holds the bare date-time text: no section, no line end.
    EXPECT_EQ(ToText(ReadWholeFile(Folder() + "/recording.ini")), "2013-01-02 03:04:05");

    m_now = {2013, 1, 2, 3, 4, 6};
    RefreshLedgerList();
    EXPECT_EQ(Caption("标签19"), "2013-01-02 03:04:05");
    EXPECT_EQ(Caption("标签20"), "2013-01-02 03:04:06");

    ASSERT_TRUE(WriteWholeFile(Folder() + "/recording.ini", TextToBytes(Text(100, '7'))));
    RefreshLedgerList();
    EXPECT_EQ(Caption("标签19"), Text(64, '7'));
}

// Amount texts are read as numbers and summed: 10000 × 19.9 shows as 199000 and 1000 × 0.1 as 100,
// with no fraction left over. Text with no leading number counts as 0. "12.5元" gives 12.5, and a
// leading blank is skipped.
TEST_F(LedgerTest, TotalsOfAmountTexts) {
    struct Amounts {
        Text amount;
        int count;
    };
    struct Case {
        std::vector<Amounts> stored;
        Text sum;
    };
    // 1e400 overflows alone. Two of 1e308 overflow their sum. -1e308 twice plus 5 stays -inf.
    // Opposite infinities drop out and leave 7, never nan.
    const Case cases[] = {{{{"19.9", 10000}}, "199000"},
                          {{{"0.1", 1000}}, "100"},
                          {{{"abc", 1}}, "0"},
                          {{{"12.5元", 1}}, "12.5"},
                          {{{" 3", 1}}, "3"},
                          // Past the range of a double: the sum says which way, never "nan".
                          {{{"1e400", 1}}, "inf"},
                          {{{"1e308", 2}}, "inf"},
                          {{{"-1e308", 2}, {"5", 1}}, "-inf"},
                          {{{"1e400", 1}, {"-1e400", 1}, {"7", 1}}, "7"},
                          {{{"", 1}}, "0"}};
    MakeLedger();
    // Each case starts from an empty table. The count caption counts every row, including rows
    // whose amount is not a number.
    for (const Case& c : cases) {
        SCOPED_TRACE(ToQString(c.stored[0].amount).toStdString());
        sqlite3* db = nullptr;
        sqlite3_open(TextToUtf8Bytes(m_path).c_str(), &db);
        sqlite3_exec(db, "DELETE FROM daishou", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        int count = 0;
        for (const Amounts& a : c.stored) {
            StoreAmounts(a.amount, a.count);
            count += a.count;
        }
        RefreshLedgerList();
        EXPECT_EQ(Caption("标签10"), Count(count));
        EXPECT_EQ(Caption("标签12"), Sum(c.sum));
    }
    // Only the last case's single empty-amount row is left.
    EXPECT_EQ(Rows()[0][3], "");  // an empty amount shows an empty cell
}

// A refresh clears the current item to -1 and every tick. It keeps SelectedRecordCondition and the
// edit boxes' content.
TEST_F(LedgerTest, RefreshListsRecordsAndTouchesNoSelection) {
    MakeLedger();
    Store(Record("甲", "1", "W1", {2012, 3, 1}));
    Store(Record("乙", "2", "W2", {2012, 3, 31}));
    RefreshLedgerList();
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(Rows()[0], (Texts{"甲", "北京市海淀区", "13800000000", "1", "顺路物流",
                                "010-12345678", "W1", "2012-03-01"}));

    // Selecting item 1 copies that row's record into the entry buffer.
    runtime_testing::SelectItem(kMainWindow, kLedgerList, 1);
    EXPECT_EQ(ReadEntryBuffer(), Record("乙", "2", "W2", {2012, 3, 31}));
    const Text selected = SelectedRecordCondition;
    const ListView list(kMainWindow, kLedgerList);
    list.SetChecked(0, true);
    EditBox(kMainWindow, "编辑框1").SetContent("kept");
    RefreshLedgerList();
    EXPECT_EQ(list.CurrentItem(), -1);
    EXPECT_FALSE(list.Checked(0));
    EXPECT_EQ(SelectedRecordCondition, selected);
    EXPECT_EQ(EditBox(kMainWindow, "编辑框1").Content(), "kept");
}

// Both bounds are inclusive. 2012-02-29 and 2012-04-01 fall outside, leaving 始 and 末, and their
// amounts sum to 2 + 4 = 6.
TEST_F(LedgerTest, DateRangeFilter) {
    MakeLedger();
    Store(Record("早", "1", "W0", {2012, 2, 29}));
    Store(Record("始", "2", "W1", {2012, 3, 1}));
    Store(Record("末", "4", "W2", {2012, 3, 31}));
    Store(Record("晚", "8", "W3", {2012, 4, 1}));
    DateBox(kMainWindow, "日期框3").SetValue({2012, 3, 31});
    DateBox(kMainWindow, "日期框2").SetValue({2012, 3, 1});
    EXPECT_EQ(ListFilter, "日期>=#2012-03-01# and 日期<=#2012-03-31#");
    EXPECT_EQ(Names(), (Texts{"始", "末"}));
    EXPECT_EQ(Caption("标签10"), Count(2));
    EXPECT_EQ(Caption("标签12"), Sum("6"));
    EXPECT_EQ(DateBox(kMainWindow, "日期框2").ExtraDateTime(), m_now);

    // A start after the end matches nothing, and the list shows an empty table.
    DateBox(kMainWindow, "日期框2").SetValue({2012, 4, 2});
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(Caption("标签10"), Count(0));
}

// All three records share the address, phone and carrier, so a keyword equal to one of those
// fields lists every row. "W_" matches each waybill W1 to W3.
TEST_F(LedgerTest, KeywordFilter) {
    MakeLedger();
    Store(Record("张三", "1", "W1"));
    Store(Record("张三丰", "2", "W2"));
    Store(Record("abc", "4", "W3"));
    const struct {
        Text keyword;
        Texts names;
    } cases[] = {
        {"张三", {"张三"}},                  // no wildcard: equal fields only
        {" 张三 ", {}},                      // blanks stay in the condition
        {"   ", {"张三", "张三丰", "abc"}},  // blanks only: the whole table
        {"张三%", {"张三", "张三丰"}},
        {"ABC", {"abc"}},  // like ignores ASCII case
        {"W_", {"张三", "张三丰", "abc"}},
        {"北京市海淀区", {"张三", "张三丰", "abc"}},
        {"%海淀区%", {"张三", "张三丰", "abc"}},
        {"%三丰", {"张三丰"}},
        {"%BC%", {"abc"}},
    };
    for (const auto& c : cases) {
        // Typing into 编辑框7 re-filters the list at once, before the checks read it.
        runtime_testing::TypeText(kMainWindow, "编辑框7", c.keyword);
        EXPECT_EQ(Names(), c.names) << c.keyword;
        EXPECT_EQ(Caption("标签10"), Count(static_cast<int>(c.names.size()))) << c.keyword;
    }
    runtime_testing::TypeText(kMainWindow, "编辑框7", " 张三 ");
    // Blanks around the keyword are kept inside the quoted value.
    EXPECT_NE(ListFilter.find("' 张三 '"), Text::npos);
}

// Keys typed ahead of a slow refresh: one refresh, for the text after the last key.
TEST_F(LedgerTest, KeysTypedAheadRefreshOnceForTheLastText) {
    // The handler is replaced by a counting wrapper around ApplySearchFilter. The whole text is
    // queued before events run, and exactly one refresh is expected, for "张三%".
    MakeLedger();
    Store(Record("张三"));
    Store(Record("张三丰"));
    Store(Record("李四"));
    int refreshes = 0;
    RegisterUnitHandler(kMainWindow, "编辑框7", UnitEvent::ContentChanged, [&refreshes] {
        ++refreshes;
        ApplySearchFilter();
    });
    runtime_testing::QueueTyping(kMainWindow, "编辑框7", "张三%");
    ProcessPendingEvents();
    BindLedgerHandlers();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(Names(), (Texts{"张三", "张三丰"}));
    EXPECT_EQ(Caption("标签10"), Count(2));
    EXPECT_EQ(ListFilter, KeywordCondition("张三%"));
}

// The two rows are identical, so the selected row's condition matches both. Only the first row
// takes the modify: row 0 becomes 99 and row 1 keeps 10.
TEST_F(LedgerTest, SelectionAndModifyTakeTheFirstOfTwins) {
    MakeLedger();
    Store(Record("双"));
    Store(Record("双"));
    RefreshLedgerList();
    runtime_testing::SelectItem(kMainWindow, kLedgerList, 1);
    EXPECT_EQ(ReadEntryBuffer(), Record("双"));
    EditBox(kMainWindow, "编辑框4").SetContent("99");
    Save("修改");
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(Rows()[0][3], "99");
    EXPECT_EQ(Rows()[1][3], "10");
}

TEST_F(LedgerTest, SaveRefusalsAndFailures) {
    MakeLedger();
    Store(Record("有", "1", "W1"));
    RefreshLedgerList();

    // Each refused save must show its message in this order and store nothing. The last case is a
    // modify whose condition matches no row.
    PutInBuffer(Record("", "1", "W9"));
    EditBox(kMainWindow, "编辑框2").SetContent("");
    Save("添加", 1);
    PutInBuffer(Record("名", "1", "W9"));
    EditBox(kMainWindow, "编辑框2").SetContent("");
    Save("添加", 1);
    PutInBuffer(Record("重", "1", "W1"));
    Save("添加", 1);
    SelectedRecordCondition = "客户名称='无' AND 日期=#2012-03-05#";
    Save("修改", 1);
    EXPECT_EQ(Messages(), (Texts{"请输入编号后继续", "请输入客户后继续",
                                 "您输入的货单票号重复，请重新输入", "记录修改失败"}));
    RefreshLedgerList();
    EXPECT_EQ(Names(), Texts{"有"});

    // An empty waybill number is a duplicate of an empty one stored.
    PutInBuffer(Record("空", "1", ""));
    Save("添加");
    PutInBuffer(Record("空二", "1", ""));
    Save("添加", 1);
    EXPECT_EQ(Messages().back(), "您输入的货单票号重复，请重新输入");
    EXPECT_EQ(Names(), (Texts{"有", "空"}));
}

// A successful save lists the whole table, with ListFilter empty, but leaves the keyword text in
// 编辑框7.
TEST_F(LedgerTest, SaveUnderFilterListsTheWholeTable) {
    MakeLedger();
    Store(Record("甲", "1", "W1"));
    Store(Record("乙", "1", "W2"));
    runtime_testing::TypeText(kMainWindow, "编辑框7", "甲");
    EXPECT_EQ(Names(), Texts{"甲"});
    PutInBuffer(Record(" ", "abc", "W3", {2012, 5, 6, 7, 8, 9}));
    Save("添加");
    EXPECT_EQ(ListFilter, "");
    EXPECT_EQ(Names(), (Texts{"甲", "乙", " "}));
    EXPECT_EQ(Rows()[2][7], "2012-05-06");  // the buffer holds no time of day
    EXPECT_EQ(EditBox(kMainWindow, "编辑框7").Content(), "甲");
}

// A save or a delete that does not reach the file reports failure and changes nothing.
TEST_F(LedgerTest, WritesThatFailReportFailure) {
    // Each round makes a new file. The read-only round forces the record set read-only. The other
    // round inserts 甲, so there is a row to tick, then holds a write lock through a second
    // connection.
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only file" : "another connection holds the lock");
        std::filesystem::remove(TextToUtf8Bytes(m_path));
        ASSERT_TRUE(CreateLedgerFile(m_path));
        record_set_testing::ForceReadOnly(readOnly);
        ASSERT_TRUE(ConnectLedgerDatabase());
        sqlite3* other = nullptr;
        sqlite3_open(TextToUtf8Bytes(m_path).c_str(), &other);
        if (!readOnly) {
            sqlite3_exec(
                other,
                TextToUtf8Bytes("INSERT INTO daishou (客户名称, 日期) VALUES ('甲', '2012-03-05')")
                    .c_str(),
                nullptr, nullptr, nullptr);
            sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        }
        runtime_testing::TypeText(kMainWindow, "编辑框7", "甲");
        const Text filter = ListFilter;
        const auto rows = Rows();
        PutInBuffer(Record("新", "1", "W5"));
        Save("添加", 1);
        // The failed add leaves the filter and the listed rows exactly as before.
        EXPECT_EQ(Messages().back(), "记录添加失败");
        EXPECT_EQ(ListFilter, filter);
        EXPECT_EQ(Rows(), rows);
        if (!readOnly) {
            ListView(kMainWindow, kLedgerList).SetChecked(0, true);
            AnswerNextMessageBox();
            DeleteCheckedRecords();
            EXPECT_EQ(Messages().back(), "删除失败");
            // Rolling back releases the lock before the connection closes and the next round
            // starts.
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_close(other);
        record_set_testing::ForceReadOnly(false);
    }
}

TEST_F(LedgerTest, DeleteTickedRecords) {
    MakeLedger();
    Store(Record("甲", "1", "W1"));
    Store(Record("甲", "2", "W2"));
    Store(Record("双", "3", "W3"));
    Store(Record("双", "3", "W3"));
    Store(Record("乙", "4", "W4"));
    RefreshLedgerList();
    const ListView list(kMainWindow, kLedgerList);

    // A selected row is not a ticked one.
    runtime_testing::SelectItem(kMainWindow, kLedgerList, 0);
    AnswerNextMessageBox();
    DeleteCheckedRecords();
    EXPECT_EQ(Messages().back(), "请勾选需要删除的记录后继续");
    EXPECT_EQ(Names().size(), 5u);

    // The ticked row's record only; twins both go; one message each.
    list.SetChecked(1, true);
    list.SetChecked(2, true);
    list.SetChecked(3, true);
    const std::size_t before = Messages().size();
    for (int i = 0; i < 3; ++i) AnswerNextMessageBox();
    DeleteCheckedRecords();
    const Texts all = Messages();
    EXPECT_EQ(Texts(all.begin() + static_cast<long>(before), all.end()),
              (Texts{"删除甲成功", "删除双成功", "删除双成功"}));
    EXPECT_EQ(Names(), (Texts{"甲", "乙"}));
    EXPECT_EQ(Rows()[0][3], "1");

    // Under a filter, and a row whose record has gone does not stop the loop.
    runtime_testing::TypeText(kMainWindow, "编辑框7", "%");
    list.SetChecked(0, true);
    list.SetChecked(1, true);
    // A second connection removes 甲 first, so its ticked row fails while 乙 is still deleted. The
    // delete then clears the filter, leaving an empty list.
    sqlite3* other = nullptr;
    sqlite3_open(TextToUtf8Bytes(m_path).c_str(), &other);
    sqlite3_exec(other, TextToUtf8Bytes("DELETE FROM daishou WHERE 客户名称='甲'").c_str(), nullptr,
                 nullptr, nullptr);
    sqlite3_close(other);
    AnswerNextMessageBox();
    AnswerNextMessageBox();
    DeleteCheckedRecords();
    const Texts last = Messages();
    EXPECT_EQ(Texts(last.end() - 2, last.end()), (Texts{"删除失败", "删除乙成功"}));
    EXPECT_EQ(ListFilter, "");
    EXPECT_TRUE(Names().empty());
}

// Every hostile value is stored, found, listed, modified and deleted as itself, and no other
// row is touched.
TEST_F(LedgerTest, HostileValues) {
    // Quotes, like wildcards, #-wrapped dates, SQL text, the words and operators of conditions, a
    // 5000-character value and raw bytes. Each is used as both name and waybill.
    const Text hostile[] = {"O'Brien",
                            "''",
                            "'",
                            "50%",
                            "a_b",
                            "#2012-03-05#",
                            "' or '1'='1",
                            "x'; DROP TABLE daishou; --",
                            "SELECT * FROM daishou",
                            "AND",
                            " or ",
                            Text(5000, 'L'),
                            "\x81\x30\x81\x30\xE4\xD6",
                            "like",
                            "="};
    // The row expected unchanged after every step.
    const Texts bystander = {"旁观者",   "北京市海淀区", "13800000000", "7",
                             "顺路物流", "010-12345678", "BYSTANDER",   "2012-03-05"};
    MakeLedger();
    Store(Record("旁观者", "7", "BYSTANDER"));
    for (const Text& value : hostile) {
        SCOPED_TRACE(value.substr(0, 40));
        PutInBuffer(Record(value, "1", value));
        Save("添加");
        EXPECT_EQ(Names(), (Texts{"旁观者", value}));

        runtime_testing::TypeText(kMainWindow, "编辑框7", value);
        // A blank-only keyword lists the whole table. Otherwise wildcards in the value may match
        // more rows, so only the value's own presence is checked.
        if (TrimBlanks(value).empty()) {
            EXPECT_EQ(Names().size(), 2u);
        } else {
            const Texts names = Names();
            EXPECT_NE(std::find(names.begin(), names.end(), value), names.end());
        }
        // Clearing the filter before the refresh puts the hostile row back at item 1 for the
        // selection.
        ListFilter.clear();
        RefreshLedgerList();

        runtime_testing::SelectItem(kMainWindow, kLedgerList, 1);
        EXPECT_EQ(ReadEntryBuffer(), Record(value, "1", value));
        EditBox(kMainWindow, "编辑框4").SetContent("2");
        Save("修改");
        ASSERT_EQ(Rows().size(), 2u);
        EXPECT_EQ(Rows()[1][3], "2");
        EXPECT_EQ(Rows()[0], bystander);

        // A duplicate of the hostile waybill number is refused.
        PutInBuffer(Record("另", "1", value));
        Save("添加", 1);

        // The delete message must carry the value itself.
        ListView(kMainWindow, kLedgerList).SetChecked(1, true);
        AnswerNextMessageBox();
        DeleteCheckedRecords();
        EXPECT_EQ(Messages().back(), "删除" + value + "成功");
        ASSERT_EQ(Rows().size(), 1u);
        EXPECT_EQ(Rows()[0], bystander);
    }
}

// A null make leaves no file at the path.
struct BadLedger {
    const char* fault;
    std::function<void(const Text& path)> make;
    const char* what;  // part of the message
};

class LedgerBadFile : public LedgerTest, public ::testing::WithParamInterface<BadLedger> {};

TEST_P(LedgerBadFile, IsNamedAndTheListStaysEmpty) {
    const BadLedger& c = GetParam();
    if (c.make) c.make(m_path);
    AnswerNextMessageBox();
    EXPECT_FALSE(ConnectLedgerDatabase());
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_NE(MessageBoxes()[0].text.find(m_path), Text::npos) << c.fault;
    EXPECT_NE(MessageBoxes()[0].text.find(c.what), Text::npos) << c.fault;
    RefreshLedgerList();  // no second message
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Caption("标签10"), Count(0));
    // The failed connect leaves the file as it was: a missing one is not created, and an existing
    // one is not removed.
    EXPECT_EQ(FileExists(m_path), c.make != nullptr);
}

// Names are Case0 to Case3 by index. The wrong-table case's message names 客户地址, a field the
// one-column table lacks.
INSTANTIATE_TEST_SUITE_P(
    Cases, LedgerBadFile,
    ::testing::Values(BadLedger{"missing", {}, "找不到"},
                      BadLedger{"zero length",
                                [](const Text& p) { std::ofstream(TextToUtf8Bytes(p)); }, "空文件"},
                      BadLedger{"foreign",
                                [](const Text& p) {
                                    std::ofstream(TextToUtf8Bytes(p)) << std::string(2048, 'J');
                                },
                                "不是本软件的数据库"},
                      BadLedger{
                          "wrong table",
                          [](const Text& p) {
                              sqlite3* db = nullptr;
                              sqlite3_open(TextToUtf8Bytes(p).c_str(), &db);
                              sqlite3_exec(
                                  db,
                                  TextToUtf8Bytes("CREATE TABLE daishou (客户名称 TEXT)").c_str(),
                                  nullptr, nullptr, nullptr);
                              sqlite3_close(db);
                          },
                          "缺少字段 客户地址"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The keyword and date forms are served by the ledger's indexes, not by a scan of the table.
TEST_F(LedgerTest, FiltersUseTheIndexes) {
    MakeLedger();
    sqlite3* db = nullptr;
    sqlite3_open(TextToUtf8Bytes(m_path).c_str(), &db);
    // Translates a condition to parameterised SQL and returns the detail column (column 3) of
    // EXPLAIN QUERY PLAN, one row per line.
    const auto plan = [&](const Text& condition) {
        const std::optional<TranslatedCondition> where =
            TranslateCondition(condition, {"客户名称", "客户地址", "客户电话", "货款金额",
                                           "物流名称", "物流电话", "货单票号", "日期"});
        EXPECT_TRUE(where.has_value());
        std::string sql = "EXPLAIN QUERY PLAN SELECT rowid FROM daishou WHERE " + where->sql;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
        for (std::size_t i = 0; i < where->values.size(); ++i) {
            sqlite3_bind_text(s, static_cast<int>(i + 1), where->values[i].c_str(), -1,
                              SQLITE_TRANSIENT);
        }
        std::string lines;
        while (sqlite3_step(s) == SQLITE_ROW) {
            lines += reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
            lines += "\n";
        }
        sqlite3_finalize(s);
        return lines;
    };
    const std::string keyword = plan(KeywordCondition("张三"));
    // The keyword form must scan nothing and must use the daishou_nocase_7 index; the date range
    // and duplicate forms must use their own indexes.
    EXPECT_EQ(keyword.find("SCAN"), std::string::npos) << keyword;
    EXPECT_NE(keyword.find("daishou_nocase_7"), std::string::npos) << keyword;
    const std::string range = plan(DateRangeCondition({2012, 3, 1}, {2012, 3, 31}));
    EXPECT_NE(range.find("daishou_date"), std::string::npos) << range;
    const std::string duplicate = plan(DuplicateCondition("W1"));
    EXPECT_NE(duplicate.find("daishou_waybill"), std::string::npos) << duplicate;
    sqlite3_close(db);
}

}  // namespace
