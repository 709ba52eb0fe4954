// The print window over a real Record.mdb in a temporary program folder, opened modal over the
// main window as the icon bar opens it: the grid it copies from the list, what reaches the PDF
// through the print and preview buttons, and a PDF file that cannot be written.
#include <sqlite3.h>

#include <QFile>

#include <algorithm>
#include <optional>
#include <utility>

#include "app/globals.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "ledger/print_window.h"
#include "ledger_rows.h"
#include "platform/forms/application.h"
#include "platform/forms/unit_handles.h"
#include "platform/text/encoding.h"
#include "support/input_burst.h"
#include "support/pdf_text.h"
#include "support/runtime_fixture.h"

namespace {

using namespace runtime_testing;

// The header row: expected as grid row 0 and exactly once in the PDF; index 6 is the waybill,
// which the checks use to tell rows apart.
const Texts kTitles = {"客户名称", "客户地址", "客户电话", "货款金额",
                       "物流名称", "物流电话", "货单票号", "日期"};

// Only the columns the tests vary; Store writes fixed values for the phone and both logistics
// columns.
struct Row {
    Text name, address, amount, waybill, date;
};

// Amounts stay as stored, odd ones included.
const std::vector<Row> kFourRows = {
    {"张三", "广东省深圳市南山区科技园", "12.50", "YD1001", "2012-02-29"},
    {"李四", "北京市海淀区", "0300", "YD1002", "2012-03-01"},
    {"王五", "上海市浦东新区", "1,234元", "YD1003", "2012-03-31"},
    {"赵六", "杭州市西湖区", "-5", "YD1004", "2012-04-01"},
};

// Rows with distinct names, addresses, amounts and waybills (YD2000 upward), all on one day; 150
// of them are enough to need more than one PDF page.
std::vector<Row> ManyRows(int count) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({"客户" + ToText(i), "成都市武侯区" + ToText(i) + "号", ToText(i),
                        "YD" + ToText(2000 + i), "2012-05-06"});
    return rows;
}

// Counts matches that may overlap, since each search resumes one byte after the previous hit; used
// to require that a title or waybill appears exactly once.
int Occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class PrintWindowTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // A fixed clock, so the day in the print's document name is known.
        SetClockForTests([] { return DateTime{2026, 12, 13, 10, 0, 0}; });
        ListFilter.clear();
        BindLedgerHandlers();
        LoadWindow(kMainWindow);
        m_path = Folder() + "/" + kLedgerFileName;
        m_pdf = Folder() + "/账本.pdf";
        ASSERT_TRUE(CreateLedgerFile(m_path));
        ASSERT_TRUE(ConnectLedgerDatabase());
    }
    void TearDown() override {
        UnloadWindow(kMainWindow);
        ListFilter.clear();
        // An empty function puts the real clock back for later tests.
        SetClockForTests({});
        RuntimeTest::TearDown();
    }

    // In one transaction of the test's own, then listed as the program lists them.
    void Store(const std::vector<Row>& rows) {
        sqlite3* db = nullptr;
        // A connection separate from the program's, so the rows arrive as another program would
        // write them.
        sqlite3_open(TextToUtf8Bytes(m_path).c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        const std::string sql = TextToUtf8Bytes(
            "INSERT INTO daishou VALUES (?, ?, '13800000000', ?, '顺路物流', '010-12345678', ?, "
            "?)");
        sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
        for (const Row& row : rows) {
            int column = 0;
            // Bound in placeholder order: 1 name, 2 address, 3 amount, 4 waybill, 5 date;
            // SQLITE_TRANSIENT makes SQLite copy each value, since the UTF-8 string is a temporary
            // gone after the call.
            for (const Text* text : {&row.name, &row.address, &row.amount, &row.waybill, &row.date})
                sqlite3_bind_text(insert, ++column, TextToUtf8Bytes(*text).c_str(), -1,
                                  SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // Reset lets the one prepared statement run again for the next row; its bindings are
            // overwritten on the next pass.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Only after the commit does the main window re-read the file, so its list shows the new
        // rows.
        RefreshLedgerList();
    }

    // Opens the window modal over the main window; actions run while it shows, then the user
    // closes it.
    static void OpenPrintWindow(const Handler& actions) {
        // Registered before the load, since a modal load returns only once the window is closed;
        // the actions run while it shows, then the window is closed as a user would close it.
        AnswerWindow(kPrintWindow, [&] {
            actions();
            CloseByUser(kPrintWindow);
        });
        RunProgramInRuntime([] { LoadWindow(kPrintWindow, kMainWindow, true); });
        // Closing by the user must unload the window, not merely hide it.
        EXPECT_FALSE(IsWindowLoaded(kPrintWindow));
    }

    // Every cell row by row, title row 0 included.
    static std::vector<Texts> GridRows() {
        const Grid grid(kPrintWindow, kPrintGrid);
        std::vector<Texts> rows;
        for (int r = 0; r < grid.RowCount(); ++r) {
            Texts row;
            for (int c = 0; c < grid.ColumnCount(); ++c) row.push_back(grid.Cell(r, c));
            rows.push_back(row);
        }
        return rows;
    }

    // The PDF holds the titles once, on page 1, and each listed row's waybill once, in the
    // list's order, with its Chinese intact; waybills of rows not listed are absent.
    void ExpectPdfHoldsTheList(const std::vector<Texts>& listed,
                               const std::vector<Row>& stored) const {
        const std::string text = PdfText(m_pdf);
        ASSERT_FALSE(text.empty()) << "no PDF text";
        for (const Text& title : kTitles) {
            EXPECT_EQ(Occurrences(text, Utf8(title)), 1) << Utf8(title);
            // The second call reads page 1 alone, so the titles must start the first page.
            EXPECT_NE(PdfText(m_pdf, 1, 1).find(Utf8(title)), std::string::npos) << Utf8(title);
        }
        // Offsets of the waybills must never decrease, which proves the list's order is kept.
        std::size_t previous = 0;
        for (const Texts& row : listed) {
            const std::string waybill = Utf8(row[6]);
            EXPECT_EQ(Occurrences(text, waybill), 1) << waybill;
            const std::size_t at = text.find(waybill);
            EXPECT_GE(at, previous) << waybill << " out of order";
            previous = at;
            EXPECT_NE(text.find(Utf8(row[0])), std::string::npos) << Utf8(row[0]);
            // The address is looked for in the PDF text with its blanks removed.
            EXPECT_NE(WithoutBlanks(text).find(Utf8(row[1])), std::string::npos) << Utf8(row[1]);
        }
        // Stored rows missing from the list, such as those outside a date range, must not reach
        // the PDF.
        for (const Row& row : stored) {
            const bool isListed = std::ranges::any_of(
                listed, [&](const Texts& listedRow) { return listedRow[6] == row.waybill; });
            if (!isListed) {
                EXPECT_EQ(text.find(Utf8(row.waybill)), std::string::npos) << Utf8(row.waybill);
            }
        }
    }

    Text m_path;
    Text m_pdf;
};

// An empty waybills list means no expected waybills are spelled out; onePage picks between exactly
// one page and more than one.
struct ListCase {
    const char* name;
    std::vector<Row> stored;
    std::optional<std::pair<DateTime, DateTime>> dateRange;
    Texts waybills;  // as listed
    bool onePage;
};

class PrintWindowLists : public PrintWindowTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(PrintWindowLists, GridCopiesTheListAndPrintsItAsListed) {
    const ListCase& c = GetParam();
    Store(c.stored);
    if (c.dateRange) {
        // The range's end goes into box 3 and its start into box 2.
        DateBox(kMainWindow, "日期框3").SetValue(c.dateRange->second);
        DateBox(kMainWindow, "日期框2").SetValue(c.dateRange->first);
    }
    const std::vector<Texts> listed = ListedRows();
    if (!c.waybills.empty()) {
        Texts waybills;
        for (const Texts& row : listed) waybills.push_back(row[6]);
        ASSERT_EQ(waybills, c.waybills);
    } else if (c.stored.size() < 100) {
        ASSERT_TRUE(listed.empty());
    }

    AnswerNextPrint(m_pdf);
    OpenPrintWindow([&] {
        std::vector<Texts> expected = {kTitles};
        expected.insert(expected.end(), listed.begin(), listed.end());
        EXPECT_EQ(GridRows(), expected);
        // The title row takes no typing.
        TypeGridCell(kPrintWindow, kPrintGrid, 0, 1, "改");
        EXPECT_EQ(Grid(kPrintWindow, kPrintGrid).Cell(0, 1), kTitles[1]);
        Click(kPrintWindow, "按钮1");
    });

    ASSERT_EQ(Prints().size(), 1u);
    // Named after what it holds: the ledger of the main window, on the day.
    EXPECT_EQ(Prints()[0].document, "Korvel代收货款管理系统1.2 2026-12-13");
    EXPECT_FALSE(Prints()[0].preview);
    EXPECT_TRUE(MessageBoxes().empty());
    if (c.onePage) {
        EXPECT_EQ(PdfPages(m_pdf), 1);
    } else {
        EXPECT_GT(PdfPages(m_pdf), 1);
    }
    ExpectPdfHoldsTheList(listed, c.stored);
}

// In the date-range case YD1002 and YD1003 fall on the first and last day of the range and YD1001
// and YD1004 on the days just outside, so both ends count as inside.
INSTANTIATE_TEST_SUITE_P(
    Lists, PrintWindowLists,
    ::testing::Values(ListCase{"EmptyLedgerPrintsTheTitlesAlone", {}, {}, {}, true},
                      ListCase{"ThreeRows",
                               {kFourRows.begin(), kFourRows.begin() + 3},
                               {},
                               {"YD1001", "YD1002", "YD1003"},
                               true},
                      ListCase{"DateRangeLimitsThePrint",
                               kFourRows,
                               {{DateTime{2012, 3, 1}, DateTime{2012, 3, 31}}},
                               {"YD1002", "YD1003"},
                               true},
                      ListCase{"RowsOverManyPages", ManyRows(150), {}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintWindowTest, GridKeepsTheListAsItWasWhenTheWindowOpened) {
    Store({kFourRows.begin(), kFourRows.begin() + 3});
    AnswerNextPrint(m_pdf);
    OpenPrintWindow([this] {
        // The list changes under the open window, a cell and then the whole of it; the grid and
        // the print do not follow.
        ListView(kMainWindow, kLedgerList).SetCellText(2, 6, "改过");
        // Grid row 3 is list row 2, because grid row 0 holds the titles.
        EXPECT_EQ(Grid(kPrintWindow, kPrintGrid).Cell(3, 6), "YD1003");
        Store({{"钱七", "南京市鼓楼区", "1", "改过二", "2012-05-01"}});
        // The new row reaches the list (3 + 1 = 4 items), but the grid stays at 3 rows plus the
        // title row.
        EXPECT_EQ(ListView(kMainWindow, kLedgerList).ItemCount(), 4);
        EXPECT_EQ(Grid(kPrintWindow, kPrintGrid).RowCount(), 4);
        EXPECT_EQ(Grid(kPrintWindow, kPrintGrid).Cell(3, 6), "YD1003");
        Click(kPrintWindow, "按钮1");
    });
    const std::string text = PdfText(m_pdf);
    EXPECT_NE(text.find("YD1003"), std::string::npos);
    // Neither the edited cell nor the later row reaches the print.
    EXPECT_EQ(text.find(Utf8("改过")), std::string::npos);
    EXPECT_EQ(text.find(Utf8("钱七")), std::string::npos);
}

class PrintWindowTyping : public PrintWindowTest,
                          public ::testing::WithParamInterface<InputBurst::Pace> {};

// Typing over the grid's cells before printing: keys and clicks that reach it as a burst land
// where they land one by one.
TEST_P(PrintWindowTyping, KeysLandInTheirCellsInTheirTurn) {
    Store({kFourRows.begin(), kFourRows.begin() + 2});
    // Grid row r holds listed row r - 1, so these are the cells the burst below must change.
    std::vector<Texts> expected = ListedRows();
    expected[0][0] = "abc";
    expected[0][1] = "de";
    expected[1][1] = "fg";
    expected[1][2] = "h";
    OpenPrintWindow([&] {
        InputBurst input(kPrintWindow);
        input.ClickCell(kPrintGrid, 1, 0).Type("abc").Key(Qt::Key_Tab).Type("de");
        input.Key(Qt::Key_Return).ClickCell(kPrintGrid, 2, 1).Type("fg").Key(Qt::Key_Return);
        // Traced: after "fg" and Return the cursor is still on row 2, so Right moves to column 2
        // and "h" lands in listed row 1, column 2; Return confirms without moving down.
        input.Key(Qt::Key_Right).Type("h").Key(Qt::Key_Return);
        // Delivers the recorded input one event at a time or all at once, as the parameter says;
        // both must end with the same grid.
        input.Give(GetParam());
        const std::vector<Texts> rows = GridRows();
        // The title row is dropped before comparing.
        EXPECT_EQ(std::vector<Texts>(rows.begin() + 1, rows.end()), expected);
    });
}

INSTANTIATE_TEST_SUITE_P(Paces, PrintWindowTyping,
                         ::testing::Values(InputBurst::Pace::OneByOne, InputBurst::Pace::AsBurst),
                         PaceName);

TEST_F(PrintWindowTest, PreviewShowsAndPrintsTheSameGrid) {
    Store({kFourRows.begin(), kFourRows.begin() + 3});
    const std::vector<Texts> listed = ListedRows();
    // Answers are used in order: the first preview is closed without printing, the second writes
    // m_pdf.
    AnswerNextPrint();  // closed without printing
    AnswerNextPrint(m_pdf);
    OpenPrintWindow([] {
        Click(kPrintWindow, "按钮2");
        Click(kPrintWindow, "按钮2");
        EXPECT_EQ(Grid(kPrintWindow, kPrintGrid).RowCount(), 4);
    });
    ASSERT_EQ(Prints().size(), 2u);
    EXPECT_TRUE(Prints()[0].preview);
    EXPECT_TRUE(Prints()[1].preview);
    EXPECT_TRUE(MessageBoxes().empty());
    // Only the second preview wrote the file, and it holds the three rows on one page.
    EXPECT_EQ(PdfPages(m_pdf), 1);
    ExpectPdfHoldsTheList(listed, {});
}

TEST_F(PrintWindowTest, UnwritablePdfFileIsToldAndTheWindowStillPrints) {
    Store({kFourRows.begin(), kFourRows.begin() + 3});
    const std::vector<Texts> listed = ListedRows();
    const struct {
        const char* name;
        Text path;
        const char* button;
    } cases[] = {
        {"missing folder", Folder() + "/无此文件夹/账本.pdf", "按钮1"},
        {"a folder, not a file", Folder(), "按钮1"},
        {"missing folder from the preview", Folder() + "/无此文件夹/账本.pdf", "按钮2"},
    };
    // For each case, a print answer to the unwritable path and an answer for the warning it
    // raises, in click order; the last print answer goes to m_pdf.
    for (const auto& c : cases) {
        AnswerNextPrint(c.path);
        AnswerNextMessageBox();
    }
    AnswerNextPrint(m_pdf);
    OpenPrintWindow([&] {
        for (const auto& c : cases) Click(kPrintWindow, c.button);
        Click(kPrintWindow, "按钮1");
    });
    // Exactly one warning per failing case, and none for the final print.
    ASSERT_EQ(MessageBoxes().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(MessageBoxes()[i].style, kWarningMessage);
        EXPECT_EQ(MessageBoxes()[i].text,
                  "打印失败：不能写入文件 " + cases[i].path +
                      "。请确认文件夹存在并且可以写入，或者换一个文件名再打印。");
    }
    // A failed print must not create the missing folder.
    EXPECT_FALSE(QFile::exists(ToQString(Folder() + "/无此文件夹")));
    // After three failures the window still prints the whole list to a writable file.
    ExpectPdfHoldsTheList(listed, {});
}

}  // namespace
