// The batch-add window over a real Record.mdb in a temporary program folder, opened modal over
// the main window as the icon bar opens it, and used as a user would: typing and picking in the
// grid, adding rows, saving.
#include "ledger/batch_add_window.h"

#include <algorithm>

#include "app/globals.h"
#include "ledger/entry_buffer.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "ledger/save_record.h"
#include "ledger_rows.h"
#include "platform/forms/unit_handles.h"
#include "support/input_burst.h"
#include "support/runtime_fixture.h"

using namespace runtime_testing;

namespace {

const Text kGrid = "高级表格1";
const Text kSummaryTitle = "批量添加";

// Eight cells in record order, the date text last.
Texts Row(const Text& name, const Text& waybill, const Text& date = "2012-03-05",
          const Text& phone = "13800000000") {
    return {name, "北京市海淀区", phone, "10", "顺路物流", "010-12345678", waybill, date};
}

LedgerRecord RecordOf(const Texts& cells) {
    LedgerRecord record;
    for (std::size_t c = 0; c < 7; ++c) record.texts[c] = cells[c];
    record.date = ToDateTime(cells[7]);
    return record;
}

Text Summary(const Text& stored, const Text& refused) {
    return "已保存：" + stored + "。未保存：" + refused + "，已留在表格中，请改正后再保存。";
}

class BatchAddWindowTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        SetClockForTests([] { return DateTime{2013, 1, 2, 3, 4, 5}; });
        ListFilter.clear();
        EditMode.clear();
        BindLedgerHandlers();
        LoadWindow(kMainWindow);
        ASSERT_TRUE(CreateLedgerFile(Folder() + "/" + kLedgerFileName));
        ASSERT_TRUE(ConnectLedgerDatabase());
        RefreshLedgerList();
    }
    void TearDown() override {
        UnloadWindow(kMainWindow);
        SetClockForTests({});
        RuntimeTest::TearDown();
    }

    // Stored through the save routine, then listed.
    static void Store(const Texts& cells) {
        WriteEntryBuffer(RecordOf(cells));
        EditMode = "添加";
        ASSERT_TRUE(SaveRecord());
    }

    // Opens the window modal over the main window and runs the user's actions in it; true when
    // the window had closed by the end of them.
    static bool InWindow(const std::function<void()>& actions) {
        bool closed = false;
        AnswerWindow(kBatchAddWindow, [&] {
            actions();
            closed = !IsWindowLoaded(kBatchAddWindow);
            if (!closed) CloseByUser(kBatchAddWindow);
        });
        LoadWindow(kBatchAddWindow, kMainWindow, true);
        return closed;
    }

    static Grid TheGrid() { return Grid(kBatchAddWindow, kGrid); }

    static void TypeRow(int row, const Texts& cells) {
        for (int c = 0; c < 8; ++c)
            if (!cells[static_cast<std::size_t>(c)].empty())
                TypeGridCell(kBatchAddWindow, kGrid, row, c, cells[static_cast<std::size_t>(c)]);
    }
    static Texts GridRow(int row) {
        Texts cells;
        for (int c = 0; c < 8; ++c) cells.push_back(TheGrid().Cell(row, c));
        return cells;
    }

    // Clicks "保存", answering as many message boxes as it is expected to show.
    static void Save(int messages) {
        for (int i = 0; i < messages; ++i) AnswerNextMessageBox();
        Click(kBatchAddWindow, "按钮2");
    }

    static std::vector<Texts> Listed() { return ListedRows(); }
    static Texts ListedNames() {
        Texts names;
        for (const Texts& row : Listed()) names.push_back(row[0]);
        return names;
    }
    static Texts Messages() {
        Texts texts;
        for (const MessageRecord& m : MessageBoxes()) texts.push_back(m.text);
        return texts;
    }

    // Types the rows into a fresh window's grid, each row's waybill number made new with a suffix,
    // and saves: the grid holds each row as typed, and the ledger stores it exactly. First where
    // the cells are plain edit boxes (an empty ledger), then where they offer pick lists.
    static void ExpectStoredExactly(const std::vector<Texts>& rows) {
        for (const Text& pass : {Text("plain cells"), Text("pick-list cells")}) {
            SCOPED_TRACE(pass.c_str());
            std::vector<Texts> typed = rows;
            for (Texts& cells : typed) cells[6] += pass;
            const std::vector<Texts> before = Listed();
            EXPECT_TRUE(InWindow([&] {
                TheGrid().SetRowCount(static_cast<int>(typed.size()) + 1);
                for (std::size_t r = 0; r < typed.size(); ++r) {
                    TypeRow(static_cast<int>(r) + 1, typed[r]);
                    // Compared as a whole: a failure would print 100 KB.
                    EXPECT_TRUE(GridRow(static_cast<int>(r) + 1) == typed[r])
                        << "grid row " << r + 1;
                }
                Save(0);
            }));
            const std::vector<Texts> listed = Listed();
            ASSERT_EQ(listed.size(), before.size() + typed.size());
            for (std::size_t r = 0; r < typed.size(); ++r)
                EXPECT_TRUE(listed[before.size() + r] == typed[r]) << "stored row " << r + 1;
        }
    }
};

TEST_F(BatchAddWindowTest, OpensWithTitleRowAndOneEmptyRecordRow) {
    EXPECT_FALSE(InWindow([] {
        const Grid grid = TheGrid();
        EXPECT_EQ(grid.RowCount(), 2);
        EXPECT_EQ(GridRow(0), (Texts{"客户名称", "客户地址", "客户电话", "货款金额", "物流名称",
                                     "物流电话", "货单票号", "日期"}));
        EXPECT_EQ(GridRow(1), Texts(8));
        // The title row takes no typing.
        TypeGridCell(kBatchAddWindow, kGrid, 0, 0, "王五");
        EXPECT_EQ(grid.Cell(0, 0), "客户名称");
        // An empty ledger gives empty pick lists: the cells are plain typed ones.
        EXPECT_EQ(GridChoices(kBatchAddWindow, kGrid, 1, 0), Texts{});
    }));
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(BatchAddWindowTest, UntouchedSaveRefusesTheEmptyRowAndCloses) {
    EXPECT_TRUE(InWindow([] { Save(1); }));
    EXPECT_EQ(Messages(), Texts{"请输入编号后继续"});
    EXPECT_TRUE(Listed().empty());
}

TEST_F(BatchAddWindowTest, BlankMiddleRowIsRefusedAndTheOthersAreAdded) {
    EXPECT_TRUE(InWindow([] {
        Click(kBatchAddWindow, "按钮1");
        Click(kBatchAddWindow, "按钮1");
        EXPECT_EQ(TheGrid().RowCount(), 4);
        TypeRow(1, Row("甲", "W1"));
        TypeRow(3, Row("丙", "W3"));
        Save(1);
    }));
    EXPECT_EQ(Messages(), Texts{"请输入编号后继续"});
    EXPECT_EQ(Listed(), (std::vector<Texts>{Row("甲", "W1"), Row("丙", "W3")}));
    EXPECT_EQ(EditMode, "添加");
}

TEST_F(BatchAddWindowTest, RefusedRowsStayForCorrection) {
    EXPECT_TRUE(InWindow([] {
        TypeRow(1, Row("甲", "W9"));
        Click(kBatchAddWindow, "按钮1");
        TypeRow(2, Row("乙", "W9"));
        Save(2);
        ASSERT_EQ(Messages(),
                  (Texts{"您输入的货单票号重复，请重新输入", Summary("第1行", "第2行")}));
        EXPECT_EQ(MessageBoxes().back(),
                  (MessageRecord{Summary("第1行", "第2行"), kWarningMessage, kSummaryTitle}));
        // The stored row has left the grid; the refused one is record row 1 now.
        EXPECT_EQ(TheGrid().RowCount(), 2);
        EXPECT_EQ(GridRow(1), Row("乙", "W9"));
        EXPECT_EQ(ListedNames(), Texts{"甲"});

        TypeGridCell(kBatchAddWindow, kGrid, 1, 6, "W10");
        Save(0);
    }));
    EXPECT_EQ(Listed(), (std::vector<Texts>{Row("甲", "W9"), Row("乙", "W10")}));
}

TEST_F(BatchAddWindowTest, SummaryNamesRowsAsAtTheClickAndLeavesBlankRowsOut) {
    Store(Row("旧", "OLD"));
    EXPECT_FALSE(InWindow([] {
        for (int i = 0; i < 5; ++i) Click(kBatchAddWindow, "按钮1");
        Texts noAddress = Row("丁", "W4");
        noAddress[1].clear();
        const std::vector<Texts> rows = {Row("甲", "W1"), Row("乙", "OLD"),
                                         Texts(8),        noAddress,
                                         Row("戊", "W5"), Row("己", "W6", "昨天")};
        for (std::size_t r = 0; r < rows.size(); ++r) TypeRow(static_cast<int>(r) + 1, rows[r]);
        Save(5);
        EXPECT_EQ(Messages(),
                  (Texts{"您输入的货单票号重复，请重新输入", "请输入编号后继续", "请输入客户后继续",
                         "第6行的日期无法识别：昨天", Summary("第1、5行", "第2、4、6行")}));
        EXPECT_EQ(TheGrid().RowCount(), 4);
        EXPECT_EQ(GridRow(1), rows[1]);
        EXPECT_EQ(GridRow(2), rows[3]);
        EXPECT_EQ(GridRow(3), rows[5]);
        EXPECT_EQ(ListedNames(), (Texts{"旧", "甲", "戊"}));

        // Nothing stored this time: the summary says so, and every row stays.
        Save(4);
        EXPECT_EQ(MessageBoxes().back().text, Summary("无", "第1、2、3行"));
        EXPECT_EQ(TheGrid().RowCount(), 4);
        EXPECT_EQ(GridRow(3), rows[5]);
    }));
}

TEST_F(BatchAddWindowTest, PickListsHoldTheListedTextsOnce) {
    Store(Row("张三", "W1", "2012-03-05", ""));
    Store(Row("李四", "W2", "2012-03-06", "138"));
    Store(Row("张三 ", "W3", "2012-03-05", ""));
    Store(Row("张三", "W4", "2012-03-07", "139"));
    const auto choices = [](int column) { return GridChoices(kBatchAddWindow, kGrid, 1, column); };
    InWindow([&] {
        EXPECT_EQ(choices(0), (Texts{"张三", "李四", "张三 "}));
        EXPECT_EQ(choices(2), (Texts{"", "138", "139"}));
        EXPECT_EQ(choices(6), (Texts{"W1", "W2", "W3", "W4"}));
        EXPECT_EQ(choices(7), (Texts{"2012-03-05", "2012-03-06", "2012-03-07"}));
        // A row added afterwards offers the same lists.
        Click(kBatchAddWindow, "按钮1");
        EXPECT_EQ(GridChoices(kBatchAddWindow, kGrid, 2, 0), choices(0));
    });

    TypeText(kMainWindow, "编辑框7", "李四");
    InWindow([&] {
        EXPECT_EQ(choices(0), Texts{"李四"});
        EXPECT_EQ(choices(7), Texts{"2012-03-06"});
    });
}

// The rule's lists, worked out here: the distinct texts of each listed column, by bytes, in the
// order of their first appearance.
std::vector<Texts> RuleLists(const std::vector<Texts>& listed) {
    std::vector<Texts> lists(8);
    for (std::size_t k = 0; k < 8; ++k)
        for (const Texts& row : listed)
            if (std::ranges::find(lists[k], row[k]) == lists[k].end()) lists[k].push_back(row[k]);
    return lists;
}

struct PickListCase {
    const char* name;
    std::vector<Texts> stored;
    Text keyword;  // a keyword filter in force when the window opens
};

class BatchAddPickLists : public BatchAddWindowTest,
                          public ::testing::WithParamInterface<PickListCase> {};

// Each column offers the rule's list of what the list showed when the window opened, whether the
// column is first opened before a row is saved or after the save has refreshed the list.
TEST_P(BatchAddPickLists, FollowTheRuleBeforeAndAfterASave) {
    for (const Texts& row : GetParam().stored) Store(row);
    if (!GetParam().keyword.empty()) TypeText(kMainWindow, "编辑框7", GetParam().keyword);
    const std::vector<Texts> atOpen = Listed();
    const std::vector<Texts> lists = RuleLists(atOpen);
    const auto choices = [](int column) { return GridChoices(kBatchAddWindow, kGrid, 1, column); };
    InWindow([&] {
        for (const int k : {0, 2, 4, 6})
            EXPECT_EQ(choices(k), lists[static_cast<std::size_t>(k)]) << k;
        // A new record is saved and listed; a refused row keeps the window open. The rows are
        // written as the program writes cells: typing would open every column's list first.
        Click(kBatchAddWindow, "按钮1");
        Texts refused = Row("无地址", "NEW2");
        refused[1].clear();
        const Texts rows[] = {Row("新客户", "NEW1", "2012-04-01", "13911112222"), refused};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 8; ++c)
                TheGrid().SetCell(r + 1, c, rows[r][static_cast<std::size_t>(c)]);
        Save(2);
        ASSERT_TRUE(IsWindowLoaded(kBatchAddWindow));
        ASSERT_EQ(ListedNames().back(), "新客户");
        for (int k = 0; k < 8; ++k) EXPECT_EQ(choices(k), lists[static_cast<std::size_t>(k)]) << k;
    });
}

INSTANTIATE_TEST_SUITE_P(Lists, BatchAddPickLists,
                         ::testing::Values(PickListCase{"EmptyLedger", {}, {}},
                                           PickListCase{"RepeatsTrailingBlanksAndEmptyCells",
                                                        {Row("张三", "W1", "2012-03-05", ""),
                                                         Row("张三 ", "W2", "2012-03-05", "138"),
                                                         Row("张三", "W3", "2012-03-06", ""),
                                                         Row("李四", "W4", "2012-03-05", "138")},
                                                        {}},
                                           PickListCase{"UnderAKeywordFilter",
                                                        {Row("张三", "W1", "2012-03-05"),
                                                         Row("李四", "W2", "2012-03-06", "138"),
                                                         Row("李四", "W3", "2012-03-07", "139")},
                                                        "李四"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypingCase {
    const char* name;
    std::function<void(InputBurst&)> input;
    std::vector<Texts> rows;  // the record rows the grid holds after it
};

// Typed text with a cell's first two fields; the others empty.
Texts Typed(const Text& first, const Text& second = {}) {
    Texts cells(8);
    cells[0] = first;
    cells[1] = second;
    return cells;
}

const TypingCase kTypingCases[] = {
    {"round the row to its first cell, two cells typed, a row added",
     [](InputBurst& input) {
         input.ClickCell(kGrid, 1, 0);
         for (int i = 0; i < 8; ++i) input.Key(Qt::Key_Tab);
         input.Type("WangWu").Key(Qt::Key_Tab).Type("Beijing").Key(Qt::Key_Return);
         input.Click("按钮1");
     },
     {Typed("WangWu", "Beijing"), Texts(8)}},
    {"Return ends the edit before the next key starts another",
     [](InputBurst& input) {
         input.ClickCell(kGrid, 1, 0).Type("abc").Key(Qt::Key_Return).Type("xyz");
         input.Key(Qt::Key_Tab).Type("q").Key(Qt::Key_Return);
     },
     {Typed("xyz", "q")}},
    {"Shift+Tab back a cell",
     [](InputBurst& input) {
         input.ClickCell(kGrid, 1, 1).Type("b").Key(Qt::Key_Backtab, Qt::ShiftModifier);
         input.Type("a").Key(Qt::Key_Return);
     },
     {Typed("a", "b")}},
    {"a click on another cell ends the edit",
     [](InputBurst& input) {
         input.ClickCell(kGrid, 1, 0).Type("abc").ClickCell(kGrid, 1, 1).Type("def");
         input.Click("按钮1");
     },
     {Typed("abc", "def"), Texts(8)}},
};

class BatchAddTyping : public BatchAddWindowTest,
                       public ::testing::WithParamInterface<InputBurst::Pace> {};

// Keys and clicks that reach the grid as a burst, before it handles any of them, give what they
// give one by one: in plain cells, and in cells whose pick lists are built as their editors first
// open; and the row typed is the record stored.
TEST_P(BatchAddTyping, KeysLandInTheirCellsInTheirTurn) {
    for (const bool pickLists : {false, true}) {
        if (pickLists) Store(Row("张三", "W1"));
        for (const TypingCase& c : kTypingCases) {
            SCOPED_TRACE(std::string(c.name) + (pickLists ? ", pick lists" : ", plain cells"));
            InWindow([&] {
                InputBurst input(kBatchAddWindow);
                c.input(input);
                input.Give(GetParam());
                ASSERT_EQ(TheGrid().RowCount(), static_cast<int>(c.rows.size()) + 1);
                for (std::size_t r = 0; r < c.rows.size(); ++r)
                    EXPECT_EQ(GridRow(static_cast<int>(r) + 1), c.rows[r]) << "row " << r + 1;
            });
        }
    }
    // Saved: the empty row added last is refused with its message.
    const std::size_t before = Listed().size();
    EXPECT_TRUE(InWindow([&] {
        InputBurst input(kBatchAddWindow);
        kTypingCases[0].input(input);
        input.Give(GetParam());
        Save(1);
    }));
    ASSERT_EQ(Listed().size(), before + 1);
    EXPECT_EQ(Listed().back()[0], "WangWu");
    EXPECT_EQ(Listed().back()[1], "Beijing");
}

INSTANTIATE_TEST_SUITE_P(Paces, BatchAddTyping,
                         ::testing::Values(InputBurst::Pace::OneByOne, InputBurst::Pace::AsBurst),
                         PaceName);

TEST_F(BatchAddWindowTest, PickedAndTypedValuesSaveButAPickedWaybillIsADuplicate) {
    Store(Row("张三", "W1", "2012-03-05"));
    EXPECT_TRUE(InWindow([] {
        for (int c = 0; c < 8; ++c) PickGridChoice(kBatchAddWindow, kGrid, 1, c, 0);
        Save(2);
        EXPECT_EQ(Messages(), (Texts{"您输入的货单票号重复，请重新输入", Summary("无", "第1行")}));
        TypeGridCell(kBatchAddWindow, kGrid, 1, 0, "王五");
        TypeGridCell(kBatchAddWindow, kGrid, 1, 6, "W2");
        Save(0);
    }));
    EXPECT_EQ(Listed(), (std::vector<Texts>{Row("张三", "W1"), Row("王五", "W2")}));
}

TEST_F(BatchAddWindowTest, DateCells) {
    Store(Row("旧", "OLD", "2011-12-31"));
    const struct {
        const char* name;
        Text typed;  // empty: picked from the list
        Text listed;
    } cases[] = {
        {"picked from the list", "", "2011-12-31"},
        {"slashes", "2024/3/5", "2024-03-05"},
        {"year month day", "2024年3月5日", "2024-03-05"},
        {"time of day dropped", "2024-03-05 10:30", "2024-03-05"},
        {"blanks only is empty", "  ", "2013-01-02"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Text waybill = "D" + ToText(++n);
        EXPECT_TRUE(InWindow([&] {
            TypeRow(1, Row(c.name, waybill, ""));
            if (c.typed.empty())
                PickGridChoice(kBatchAddWindow, kGrid, 1, 7, 0);
            else
                TypeGridCell(kBatchAddWindow, kGrid, 1, 7, c.typed);
            Save(0);
        }));
        ASSERT_EQ(Listed().back(), Row(c.name, waybill, c.listed));
        // The record can be found again from its row.
        SelectItem(kMainWindow, kLedgerList, n);
        EXPECT_EQ(ReadEntryBuffer(), RecordOf(Row(c.name, waybill, c.listed)));
    }

    EXPECT_TRUE(InWindow([] {
        TypeRow(1, Row("空", "E1", ""));
        Save(0);
    }));
    EXPECT_EQ(Listed().back(), Row("空", "E1", "2013-01-02"));

    const std::size_t stored = Listed().size();
    EXPECT_FALSE(InWindow([] {
        TypeRow(1, Row("坏", "E2", "昨天"));
        Save(2);
        EXPECT_EQ(Messages(), (Texts{"第1行的日期无法识别：昨天", Summary("无", "第1行")}));
        EXPECT_EQ(GridRow(1), Row("坏", "E2", "昨天"));
    }));
    EXPECT_EQ(Listed().size(), stored);
}

// A date reaches the file as typed, or, where a date box cannot hold it, the row is refused with
// its number: the buffer's date box used to move it to 1752-09-14 without a word.
TEST_F(BatchAddWindowTest, DatesThatABoxCannotHoldAreRefusedTheOthersKept) {
    const struct {
        Text typed;
        bool stored;
    } cases[] = {{"0001-01-01", false}, {"0099-03-05", false}, {"0100-01-01", true},
                 {"0226-02-03", true},  {"1000-01-01", true},  {"1752-09-13", true},
                 {"1752-09-14", true},  {"9999-12-31", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(ToQString(c.typed).toStdString());
        const Text waybill = "R" + ToText(++n);
        const std::size_t before = Listed().size();
        const std::size_t messages = Messages().size();
        InWindow([&] {
            TypeRow(1, Row("甲", waybill, c.typed));
            Save(c.stored ? 0 : 2);
        });
        if (c.stored) {
            ASSERT_EQ(Listed().size(), before + 1);
            EXPECT_EQ(Listed().back(), Row("甲", waybill, c.typed));
        } else {
            EXPECT_EQ(Listed().size(), before);
            ASSERT_EQ(Messages().size(), messages + 2);
            EXPECT_EQ(Messages()[messages],
                      "第1行的日期超出本软件能处理的范围（0100-01-01 至 "
                      "9999-12-31）：" +
                          c.typed);
        }
    }
}

TEST_F(BatchAddWindowTest, HostileTextsAreStoredExactly) {
    ExpectStoredExactly({
        {"O'Brien", "' or '1'='1", "50%", "a_b", "\"引号\"", "x'; DROP TABLE daishou; --", "H1'",
         "2012-03-05"},
        {"𠀀号", "\x81\x30\x81\x30\xE4\xD6", "#2012-03-05#", " ", "%_%", "' AND ", "H2%",
         "2012-03-06"},
    });
}

// Longer than a line edit takes by default (32,767 characters).
TEST_F(BatchAddWindowTest, LongTextsAreStoredWhole) {
    Text longText;
    for (int i = 0; i < 50000; ++i) longText += "长";  // 100 KB
    ExpectStoredExactly(
        {{longText, longText + "尾", "", "", "", "", "H" + longText, "2012-03-05"}});
}

}  // namespace
