// The grid unit through its handle: shape, cells, read-only blocks, pick lists that still take
// typed text, printing and print preview to PDF, and a handle outliving its window.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "platform/forms/application.h"
#include "platform/forms/grid_preview.h"
#include "platform/forms/grid_print.h"
#include "platform/forms/grid_view.h"
#include "platform/forms/report_list_view.h"
#include "platform/forms/runtime_internal.h"
#include "platform/forms/unit_handles.h"
#include "support/pdf_text.h"
#include "support/runtime_fixture.h"

using namespace runtime_testing;
using namespace Qt::StringLiterals;

namespace {

const Text kWindow = "TestGrid";
const Text kGrid = "高级表格1";

GridView* GridWidget(const Text& unit = kGrid) {
    return qobject_cast<GridView*>(runtime_detail::FindUnitWidget(kWindow, unit));
}

class GridTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        SetClockForTests([] { return DateTime{2026, 12, 13, 9, 30, 0}; });
        m_pdf = Folder() + "/grid.pdf";
    }
    void TearDown() override {
        SetClockForTests({});
        RuntimeTest::TearDown();
    }

    // Runs body as program code on the open test window.
    void WithGrid(const std::function<void(const Grid&)>& body) {
        RunProgramInRuntime([&] {
            LoadWindow(kWindow);
            const Grid grid(kWindow, kGrid);
            body(grid);
            UnloadWindow(kWindow);
        });
    }

    std::string PdfText(int first = 0, int last = 0) const { return ::PdfText(m_pdf, first, last); }
    int PdfPages() const { return ::PdfPages(m_pdf); }

    bool PdfExists() const { return QFile::exists(ToQString(m_pdf)); }

    // Prints a small grid of named cells to the PDF file at pdf.
    void PrintNamedTo(const Text& pdf);

    Text m_pdf;
};

TEST_F(GridTest, LayoutGivesTheShapeAndTheDefaultSizes) {
    WithGrid([](const Grid& grid) {
        EXPECT_EQ(grid.RowCount(), 2);
        EXPECT_EQ(grid.ColumnCount(), 3);
        EXPECT_EQ(grid.Cell(0, 0), "");
        const GridView* view = GridWidget();
        EXPECT_EQ(view->columnWidth(2), 100);
        EXPECT_EQ(view->rowHeight(1), 22);
        // No header of its own: row 0 is the first row the user sees.
        EXPECT_EQ(view->rowViewportPosition(0), 0);
        const GridView* sized = GridWidget("高级表格2");
        EXPECT_EQ(sized->columnWidth(7), 128);
        EXPECT_EQ(sized->rowHeight(1), 24);
    });
}

TEST_F(GridTest, RowCountAppendsEmptyRowsAndDropsRowsFromTheEnd) {
    WithGrid([](const Grid& grid) {
        QAbstractItemModelTester tester(&GridWidget()->cells(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        grid.SetCell(0, 0, "客户名称");
        grid.SetCell(1, 2, "乙");
        grid.SetRowCount(4);
        EXPECT_EQ(grid.RowCount(), 4);
        EXPECT_EQ(grid.Cell(0, 0), "客户名称");
        EXPECT_EQ(grid.Cell(1, 2), "乙");
        EXPECT_EQ(grid.Cell(3, 2), "");
        grid.SetCell(3, 2, "丁");

        grid.SetRowCount(1);
        EXPECT_EQ(grid.RowCount(), 1);
        EXPECT_EQ(grid.Cell(0, 0), "客户名称");
        // Rows that come back are new and empty.
        grid.SetRowCount(4);
        EXPECT_EQ(grid.Cell(1, 2), "");
        EXPECT_EQ(grid.Cell(3, 2), "");

        // The count property is the same row count.
        Unit(kWindow, kGrid).SetCount(6);
        EXPECT_EQ(grid.RowCount(), 6);
        EXPECT_EQ(Unit(kWindow, kGrid).Count(), 6);

        grid.SetColumnCount(8);
        EXPECT_EQ(grid.ColumnCount(), 8);
        grid.SetCell(5, 7, "日期");
        EXPECT_EQ(grid.Cell(5, 7), "日期");
        grid.SetColumnCount(2);
        EXPECT_EQ(grid.Cell(5, 7), "");
        EXPECT_EQ(grid.Cell(0, 0), "客户名称");
    });
}

TEST_F(GridTest, CellsKeepProgramTextAndIgnoreWritesOutsideTheGrid) {
    WithGrid([](const Grid& grid) {
        // A character outside the two-byte range, and trailing blanks, survive the round trip.
        const Text texts[] = {"广东省深圳市 ", "𠀀号", "A-123"};
        for (int c = 0; c < 3; ++c) grid.SetCell(1, c, texts[c]);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(grid.Cell(1, c), texts[c]);

        const struct {
            const char* name;
            int row, column;
        } outside[] = {{"row -1", -1, 0},
                       {"column -1", 0, -1},
                       {"row past end", 2, 0},
                       {"column past end", 0, 3}};
        for (const auto& at : outside) {
            grid.SetCell(at.row, at.column, "外");
            EXPECT_EQ(grid.Cell(at.row, at.column), "") << at.name;
        }
        EXPECT_EQ(grid.RowCount(), 2);
        EXPECT_EQ(grid.ColumnCount(), 3);
    });
}

TEST_F(GridTest, ReadOnlyCellsRefuseTypingButTakeTheProgramsWrites) {
    WithGrid([](const Grid& grid) {
        grid.ApplyRangeSetting(0, 0, 1, 2, 1);
        grid.SetRowCount(3);  // a row added later lies outside the block
        grid.SetCell(0, 0, "客户名称");

        const struct {
            const char* name;
            int row, column;
            const char* after;
        } cases[] = {
            {"top-left corner", 0, 0, "客户名称"},
            {"bottom-right corner", 1, 2, ""},
            {"inside the block", 1, 1, ""},
            {"row appended afterwards", 2, 1, "王五"},
        };
        for (const auto& c : cases) {
            TypeGridCell(kWindow, kGrid, c.row, c.column, "王五");
            EXPECT_EQ(grid.Cell(c.row, c.column), c.after) << c.name;
        }

        grid.ApplyRangeSetting(1, 1, 1, 1, 2);
        TypeGridCell(kWindow, kGrid, 1, 1, "张三");
        EXPECT_EQ(grid.Cell(1, 1), "张三");
        TypeGridCell(kWindow, kGrid, 1, 2, "张三");
        EXPECT_EQ(grid.Cell(1, 2), "");
    });
}

TEST_F(GridTest, PickListsOfferTheirTextsAndStillTakeTypedText) {
    WithGrid([](const Grid& grid) {
        for (const Text& text : {Text("张三"), Text("张三 "), Text("")}) grid.AddListText(text);
        grid.ApplyColumnList(0, 4);
        grid.EndListText();
        for (const Text& text : {Text("ABC"), Text("ABCD")}) grid.AddListText(text);
        grid.ApplyColumnList(1, 4);
        grid.EndListText();
        grid.SetRowCount(3);

        EXPECT_EQ(GridChoices(kWindow, kGrid, 1, 0), (Texts{"张三", "张三 ", ""}));
        // Each list ends before the next column's begins.
        EXPECT_EQ(GridChoices(kWindow, kGrid, 2, 1), (Texts{"ABC", "ABCD"}));
        EXPECT_EQ(GridChoices(kWindow, kGrid, 1, 2), Texts{});
        // The title row has no list.
        EXPECT_EQ(GridChoices(kWindow, kGrid, 0, 0), Texts{});

        PickGridChoice(kWindow, kGrid, 1, 0, 1);
        EXPECT_EQ(grid.Cell(1, 0), "张三 ");

        // Typed text stays exactly as typed, even next to a choice it nearly matches.
        const struct {
            const char* name;
            const char* typed;
        } typed[] = {{"new text", "王五"},
                     {"prefix of a choice", "AB"},
                     {"a choice in other case", "abc"},
                     {"a choice", "ABCD"}};
        for (const auto& t : typed) {
            TypeGridCell(kWindow, kGrid, 2, 1, t.typed);
            EXPECT_EQ(grid.Cell(2, 1), t.typed) << t.name;
        }
    });
}

// Neither editor stops at a line edit's default 32,767 characters.
TEST_F(GridTest, CellEditorsTakeTextsOfAnyLength) {
    WithGrid([](const Grid& grid) {
        grid.AddListText("短");
        grid.ApplyColumnList(1, 4);
        grid.EndListText();
        Text longText;
        for (int i = 0; i < 40000; ++i) longText += i % 2 ? "长" : "x";
        for (const int column : {0, 1}) {
            TypeGridCell(kWindow, kGrid, 1, column, longText);
            EXPECT_TRUE(grid.Cell(1, column) == longText) << "column " << column;
        }
    });
}

TEST_F(GridTest, ReadOnlyBlockOverPickListRefusesPicking) {
    WithGrid([](const Grid& grid) {
        grid.AddListText("李四");
        grid.ApplyColumnList(0, 4);
        grid.EndListText();
        grid.ApplyRangeSetting(0, 0, 1, 2, 1);
        EXPECT_EQ(GridChoices(kWindow, kGrid, 1, 0), Texts{});
        TypeGridCell(kWindow, kGrid, 1, 0, "李四");
        EXPECT_EQ(grid.Cell(1, 0), "");
    });
}

// The grid's window active with the grid holding the focus, so that keys go where a user's go.
GridView* FocusedGrid() {
    GridView* view = GridWidget();
    QApplication::setActiveWindow(view->window());
    view->setFocus();
    return view;
}

QPoint CellCentre(const GridView* view, int row, int column) {
    return view->visualRect(view->model()->index(row, column)).center();
}

// Keys typed as a user types them, each to whichever widget has the focus by then, and the edit
// committed by Return.
void TypeKeys(const char* keys) {
    QTest::keyClicks(static_cast<QWidget*>(nullptr), QString::fromLatin1(keys));
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
    // The view commits a Return's edit through a queued call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// The title row is a fixed header: no key, click or focus makes it current, no editor opens on
// it, and what is typed next lands in a record cell.
TEST_F(GridTest, TheTitleRowTakesNoInput) {
    WithGrid([](const Grid& grid) {
        grid.SetRowCount(3);
        const Text titles[] = {"客户名称", "客户地址", "日期"};
        for (int c = 0; c < 3; ++c) grid.SetCell(0, c, titles[c]);
        GridView* view = FocusedGrid();

        const struct {
            const char* name;
            int row, column;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int toRow, toColumn;
        } moves[] = {
            {"Tab past the last cell", 2, 2, Qt::Key_Tab, {}, 1, 0},
            {"Shift+Tab before the first record cell", 1, 0, Qt::Key_Backtab, Qt::ShiftModifier, 2,
             2},
            {"Up from the first record row", 1, 1, Qt::Key_Up, {}, 1, 1},
            {"Page Up", 2, 1, Qt::Key_PageUp, {}, 1, 1},
            {"Ctrl+Home", 2, 2, Qt::Key_Home, Qt::ControlModifier, 1, 0},
        };
        for (const auto& move : moves) {
            SCOPED_TRACE(move.name);
            view->setCurrentIndex(view->model()->index(move.row, move.column));
            QTest::keyClick(view, move.key, move.modifiers);
            EXPECT_EQ(view->currentIndex().row(), move.toRow);
            EXPECT_EQ(view->currentIndex().column(), move.toColumn);
            TypeKeys("typed");
            EXPECT_EQ(grid.Cell(move.toRow, move.toColumn), "typed");
            for (int c = 0; c < 3; ++c) EXPECT_EQ(grid.Cell(0, c), titles[c]);
        }

        const struct {
            const char* name;
            std::function<void()> act;
        } clicks[] = {
            {"a click",
             [view] {
                 QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellCentre(view, 0, 1));
             }},
            {"a double-click",
             [view] {
                 QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellCentre(view, 0, 1));
             }},
        };
        for (const auto& click : clicks) {
            SCOPED_TRACE(click.name);
            view->setCurrentIndex(view->model()->index(2, 1));
            click.act();
            EXPECT_EQ(view->currentIndex(), view->model()->index(2, 1));
            EXPECT_EQ(view->indexWidget(view->model()->index(0, 1)), nullptr);
            TypeKeys("clicked");
            EXPECT_EQ(grid.Cell(2, 1), "clicked");
            EXPECT_EQ(grid.Cell(0, 1), titles[1]);
        }
        // The program still writes it.
        grid.SetCell(0, 1, "地址");
        EXPECT_EQ(grid.Cell(0, 1), "地址");
    });
}

// Keys typed right after a click land in the clicked cell, whether it was the current one already
// or not, plain or with a pick list; nothing waits between the click and the keys.
TEST_F(GridTest, KeysTypedRightAfterAClickLandInTheClickedCell) {
    WithGrid([](const Grid& grid) {
        grid.SetRowCount(3);
        grid.AddListText("choice");
        grid.ApplyColumnList(1, 4);
        grid.EndListText();
        GridView* view = FocusedGrid();
        const struct {
            const char* name;
            int column;
            bool current;
        } cases[] = {
            {"a plain cell, current already", 0, true},
            {"a plain cell made current by the click", 0, false},
            {"a pick-list cell, current already", 1, true},
            {"a pick-list cell made current by the click", 1, false},
        };
        int row = 1;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QModelIndex cell = view->model()->index(row, c.column);
            view->setCurrentIndex(c.current ? cell : view->model()->index(row, 2));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              CellCentre(view, row, c.column));
            TypeKeys("zhang3");
            EXPECT_EQ(grid.Cell(row, c.column), "zhang3");
            row = 3 - row;
        }
    });
}

// A list's rows shown in the grid without a copy: they read as cells, cells written later lie over
// them, shared rows written later lie over those, and rows or columns that go take them along.
TEST_F(GridTest, SharedRowsReadAsCellsUnderLaterWrites) {
    ReportListModel list;
    list.SetColumns({u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {});
    const auto fill = [&list](const Text& mark) {
        list.Clear();
        for (int r = 0; r < 3; ++r) {
            const int row = list.AppendRow();
            for (int c = 0; c < 4; ++c) list.SetCell(row, c, mark + ToText(r) + ToText(c));
        }
    };
    WithGrid([&](const Grid& grid) {
        QAbstractItemModelTester tester(&GridWidget()->cells(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        grid.SetRowCount(3);
        grid.SetCell(1, 1, "先写");
        fill("甲");
        grid.SetCells(1, 1, list.Snapshot());
        fill("乙");  // the list changes; the grid keeps what it was given
        const std::vector<Texts> shared = {
            {"", "", ""}, {"", "甲00", "甲01"}, {"", "甲10", "甲11"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(grid.Cell(r, c),
                          shared[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                    << r << "," << c;

        grid.SetCell(2, 2, "后写");
        TypeGridCell(kWindow, kGrid, 1, 2, "键入");
        EXPECT_EQ(grid.Cell(2, 2), "后写");
        EXPECT_EQ(grid.Cell(1, 2), "键入");
        EXPECT_EQ(grid.Cell(2, 1), "甲10");

        grid.SetCells(2, 0, list.Snapshot());
        EXPECT_EQ(grid.Cell(2, 0), "乙00");
        EXPECT_EQ(grid.Cell(2, 2), "乙02");
        EXPECT_EQ(grid.Cell(1, 2), "键入");

        grid.SetRowCount(2);
        grid.SetColumnCount(2);
        grid.SetRowCount(3);
        grid.SetColumnCount(3);
        EXPECT_EQ(grid.Cell(1, 1), "甲00");
        EXPECT_EQ(grid.Cell(1, 2), "");
        EXPECT_EQ(grid.Cell(2, 0), "");
    });
}

TEST_F(GridTest, AColumnListLeftForLaterIsBuiltOnceWhenFirstNeeded) {
    WithGrid([](const Grid& grid) {
        int built = 0;
        grid.AddListText("the program's own");  // a pending list the routine must leave alone
        grid.WhenColumnListNeeded(1, [&built](const Grid& g) {
            ++built;
            for (const Text& text : {Text("乙"), Text("甲")}) g.AddListText(text);
            g.ApplyColumnList(1, 4);
            g.EndListText();
        });
        EXPECT_EQ(built, 0);
        EXPECT_EQ(GridChoices(kWindow, kGrid, 1, 0), Texts{});
        EXPECT_EQ(GridChoices(kWindow, kGrid, 0, 1), Texts{}) << "the title row needs no list";
        EXPECT_EQ(built, 0);
        EXPECT_EQ(GridChoices(kWindow, kGrid, 1, 1), (Texts{"乙", "甲"}));
        EXPECT_EQ(GridChoices(kWindow, kGrid, 1, 1), (Texts{"乙", "甲"}));
        EXPECT_EQ(built, 1);
        grid.ApplyColumnList(2, 4);
        grid.EndListText();
        EXPECT_EQ(GridChoices(kWindow, kGrid, 1, 2), Texts{"the program's own"});

        // A routine that fails is reported like any handler, and its column offers nothing.
        grid.WhenColumnListNeeded(0, [](const Grid& g) { g.ApplyColumnList(0, 1); });
        AnswerNextMessageBox();
        EXPECT_EQ(GridChoices(kWindow, kGrid, 1, 0), Texts{});
        ASSERT_EQ(MessageBoxes().size(), 1u);
        EXPECT_EQ(MessageBoxes()[0].text.rfind("运行时错误 5", 0), 0u);
    });
}

// Fills rows × 3 cells named after their place, the titles in row 0.
void FillNamed(const Grid& grid, int rows) {
    grid.SetRowCount(rows);
    const Text titles[] = {"客户名称", "客户地址", "日期"};
    for (int c = 0; c < 3; ++c) grid.SetCell(0, c, titles[c]);
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < 3; ++c)
            grid.SetCell(r, c, "格" + std::to_string(r) + "x" + std::to_string(c));
}

void GridTest::PrintNamedTo(const Text& pdf) {
    AnswerNextPrint(pdf);
    WithGrid([](const Grid& grid) {
        FillNamed(grid, 3);
        EXPECT_TRUE(grid.Print());
    });
}

TEST_F(GridTest, PrintPutsEveryCellOnPagesBrokenByRows) {
    constexpr int kRows = 150;
    AnswerNextPrint(m_pdf);
    WithGrid([&](const Grid& grid) {
        FillNamed(grid, kRows);
        grid.ApplyRangeSetting(0, 0, kRows - 1, 2, 2);
        // A long text wraps within its column instead of being cut.
        grid.SetCell(7, 1, "广东省深圳市南山区科技园南路一百二十三号华润大厦");
        grid.SetCell(7, 0, "");
        grid.SetCell(7, 2, "");
        EXPECT_TRUE(grid.Print());
    });
    ASSERT_EQ(Prints().size(), 1u);
    EXPECT_FALSE(Prints()[0].preview);
    EXPECT_EQ(Prints()[0].document, "表格 2026-12-13");

    const int pages = PdfPages();
    EXPECT_GT(pages, 1);
    const std::string all = PdfText();
    // Each cell as a word of its own: 格1x1 must not be found inside 格1x10.
    std::string words = " " + all + " ";
    std::ranges::replace_if(words, [](char c) { return c == '\n' || c == '\f'; }, ' ');
    for (int r = 1; r < kRows; ++r)
        for (int c = 0; c < 3; ++c) {
            if (r == 7) continue;
            const std::string cell = Utf8("格" + std::to_string(r) + "x" + std::to_string(c));
            EXPECT_NE(words.find(" " + cell + " "), std::string::npos) << cell;
        }
    EXPECT_NE(WithoutBlanks(all).find(Utf8("广东省深圳市南山区科技园南路一百二十三号华润大厦")),
              std::string::npos);
    EXPECT_NE(PdfText(1, 1).find(Utf8("客户地址")), std::string::npos);
    EXPECT_EQ(PdfText(2, pages).find(Utf8("客户地址")), std::string::npos);
    const std::string last = Utf8("格" + std::to_string(kRows - 1) + "x2");
    EXPECT_NE(PdfText(pages, pages).find(last), std::string::npos);
    EXPECT_EQ(PdfText(1, pages - 1).find(last), std::string::npos);
}

TEST_F(GridTest, PrintingTheTitlesAloneGivesOnePage) {
    AnswerNextPrint(m_pdf);
    WithGrid([](const Grid& grid) {
        FillNamed(grid, 1);
        EXPECT_TRUE(grid.Print());
    });
    EXPECT_EQ(PdfPages(), 1);
    EXPECT_NE(PdfText().find(Utf8("日期")), std::string::npos);
}

TEST_F(GridTest, ACancelledOrFailedPrintReportsNothingPrinted) {
    const Text unwritable = Folder() + "/no such folder/grid.pdf";
    AnswerNextPrint();
    AnswerNextPrint(unwritable);
    AnswerNextMessageBox();
    AnswerNextPrint(unwritable);
    AnswerNextMessageBox();
    WithGrid([](const Grid& grid) {
        FillNamed(grid, 3);
        EXPECT_FALSE(grid.Print());
        EXPECT_FALSE(grid.Print());
        EXPECT_EQ(grid.ShowPrintPreview(), 0);
    });
    EXPECT_FALSE(PdfExists());
    // A cancel is the user's own doing; only the file that would not open is told.
    ASSERT_EQ(MessageBoxes().size(), 2u);
    for (const MessageRecord& box : MessageBoxes()) {
        EXPECT_EQ(box.style, kWarningMessage);
        EXPECT_EQ(box.text.rfind("打印失败：不能写入文件 " + unwritable, 0), 0u);
    }
}

TEST_F(GridTest, PreviewShowsAndPrintsFromThere) {
    AnswerNextPrint(m_pdf);
    AnswerNextPrint();
    WithGrid([](const Grid& grid) {
        FillNamed(grid, 4);
        EXPECT_EQ(grid.ShowPrintPreview(), 1);
        EXPECT_EQ(grid.ShowPrintPreview(), 0);  // closed without printing
        // The grid is untouched by either.
        EXPECT_EQ(grid.RowCount(), 4);
    });
    ASSERT_EQ(Prints().size(), 2u);
    EXPECT_TRUE(Prints()[0].preview);
    EXPECT_EQ(Prints()[0].pdfPath, m_pdf);
    const std::string text = PdfText();
    EXPECT_NE(text.find(Utf8("客户名称")), std::string::npos);
    EXPECT_NE(text.find(Utf8("格3x2")), std::string::npos);
}

// Watches for the print's progress window while a print runs, and cancels it when told to.
class ProgressWatch {
public:
    explicit ProgressWatch(bool cancel) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, cancel] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                for (auto* progress : window->findChildren<QProgressDialog*>()) {
                    if (!progress->isVisible()) continue;
                    m_seen = true;
                    m_title = FromQString(progress->windowTitle());
                    if (cancel) progress->cancel();
                }
            }
        });
        m_timer.start(0);
    }
    bool Seen() const { return m_seen; }
    const Text& Title() const { return m_title; }

private:
    QTimer m_timer;
    bool m_seen = false;
    Text m_title;
};

// A print that runs long shows its progress (here from its second page on, whatever the time),
// and its cancel stops it: nothing is printed, nothing is said, and no file is left, not even a
// part of one; a file that stood there before stays as it was.
TEST_F(GridTest, ALongPrintCancelledLeavesNoFile) {
    const auto delay =
        std::exchange(runtime_detail::PrintProgressDelay(), std::chrono::milliseconds(0));
    const struct {
        const char* name;
        bool preview;
        const char* before;  // the file's content before the print, or none
    } cases[] = {
        {"print", false, nullptr},
        {"print from the preview", true, nullptr},
        {"print over a file", false, "earlier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ToQString(m_pdf));
        if (c.before) {
            QFile file(ToQString(m_pdf));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.before);
        }
        AnswerNextPrint(m_pdf);
        bool printed = true;
        const ProgressWatch watch(true);
        WithGrid([&](const Grid& grid) {
            FillNamed(grid, 150);
            printed = c.preview ? grid.ShowPrintPreview() == 1 : grid.Print();
        });
        EXPECT_TRUE(watch.Seen());
        EXPECT_EQ(watch.Title(), "打印");
        EXPECT_FALSE(printed);
        EXPECT_TRUE(MessageBoxes().empty());
        QFile file(ToQString(m_pdf));
        if (c.before) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray(c.before));
        } else {
            EXPECT_FALSE(file.exists());
        }
        EXPECT_EQ(QDir(ToQString(Folder())).entryList(QDir::Files | QDir::Hidden).size(),
                  c.before ? 1 : 0);
    }
    runtime_detail::PrintProgressDelay() = delay;
}

// The file system's view of what stands at path.
struct stat StatusOf(const Text& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(Utf8(path).c_str(), &status), 0) << Utf8(path);
    return status;
}

// A file of a few bytes at path, with the mode given.
void StandFile(const Text& path, mode_t mode) {
    QFile file(ToQString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << Utf8(path);
    file.write("earlier");
    file.close();
    EXPECT_EQ(::chmod(Utf8(path).c_str(), mode), 0) << Utf8(path);
}

// A print over a file that stands there already keeps what the file was: its permissions, and
// the symbolic links that lead to it, each hop read from the link's own folder.
TEST_F(GridTest, APrintOverAFileKeepsItsPermissionsAndTheLinksToIt) {
    const struct {
        const char* name;
        mode_t mode;  // of the file standing there; 0 for none
        // Where the printed path leads, hop by hop; none when it is the file. "/" at the front
        // makes a hop absolute, within the case's folder.
        std::vector<Text> links;
    } cases[] = {
        {"its owner's alone", 0600, {}},
        {"its owner's and its group's", 0640, {}},
        {"read-only", 0444, {}},
        {"through a link", 0600, {"其他/账本.pdf"}},
        {"through an absolute link", 0640, {"/其他/账本.pdf"}},
        {"through a link to a link in another folder", 0600, {"其他/中间.pdf", "账本.pdf"}},
        {"through a link to no file yet", 0, {"其他/新.pdf"}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Text root = Folder() + "/" + std::to_string(++number);
        ASSERT_TRUE(QDir().mkpath(ToQString(root + "/其他")));
        const auto next = [&root](const Text& link, const Text& hop) {
            return hop[0] == '/' ? root + hop : link.substr(0, link.rfind('/')) + "/" + hop;
        };
        const Text printed = root + "/grid.pdf";
        Text file = printed;
        for (const Text& hop : c.links) {
            const Text to = next(file, hop);
            ASSERT_EQ(::symlink(Utf8(hop[0] == '/' ? to : hop).c_str(), Utf8(file).c_str()), 0);
            file = to;
        }
        if (c.mode != 0) StandFile(file, c.mode);
        PrintNamedTo(printed);

        EXPECT_EQ(::PdfPages(file), 1);
        EXPECT_TRUE(S_ISREG(StatusOf(file).st_mode));
        if (c.mode != 0) {
            EXPECT_EQ(StatusOf(file).st_mode & 07777, c.mode);
        }
        Text link = printed;
        for (const Text& hop : c.links) {
            const bool kept = S_ISLNK(StatusOf(link).st_mode);
            EXPECT_TRUE(kept) << Utf8(link) << " is no link";
            if (!kept) break;
            const Text to = next(link, hop);
            EXPECT_EQ(FromQString(QFile::symLinkTarget(ToQString(link))),
                      FromQString(QFileInfo(ToQString(to)).absoluteFilePath()));
            link = to;
        }
        for (const Text& folder : {root, root + "/其他"})
            EXPECT_TRUE(QDir(ToQString(folder))
                            .entryList({u".*"_s}, QDir::Files | QDir::Hidden | QDir::System)
                            .isEmpty())
                << "a temporary left in " << Utf8(folder);
    }
}

// Only root may give a file to another user; elsewhere the case cannot be made.
TEST_F(GridTest, APrintOverAnotherUsersFileKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
    StandFile(m_pdf, 0640);
    ASSERT_EQ(::chown(Utf8(m_pdf).c_str(), 4321, 4322), 0);
    PrintNamedTo(m_pdf);
    EXPECT_EQ(PdfPages(), 1);
    const struct stat status = StatusOf(m_pdf);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// What prints killed midway left beside a file goes with the next print to it once their writer
// no longer runs; a live writer's file is left to it, and so is what is none of the print's.
TEST_F(GridTest, APrintRemovesWhatKilledPrintsLeftBesideItsFile) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // Named as a print names the file it writes aside: after the file, its writer and a number.
    const auto aside = [](const Text& file, pid_t writer) {
        return "." + file + ".tmp" + std::to_string(writer) + ".3";
    };
    const struct {
        const char* name;
        Text file;
        bool stays;
    } leftovers[] = {
        {"an ended writer's", aside("grid.pdf", ended), false},
        {"a live writer's", aside("grid.pdf", ::getppid()), true},
        {"an ended writer's, of another file", aside("账本.pdf", ended), true},
        {"no print's", ".grid.pdf.tmp" + std::to_string(ended), true},
    };
    for (const auto& leftover : leftovers) StandFile(Folder() + "/" + leftover.file, 0644);
    PrintNamedTo(m_pdf);
    EXPECT_EQ(PdfPages(), 1);
    for (const auto& leftover : leftovers)
        EXPECT_EQ(QFile::exists(ToQString(Folder() + "/" + leftover.file)), leftover.stays)
            << leftover.name;
}

TEST_F(GridTest, AShortPrintShowsNoProgress) {
    AnswerNextPrint(m_pdf);
    const ProgressWatch watch(false);
    WithGrid([](const Grid& grid) {
        FillNamed(grid, 4);
        EXPECT_TRUE(grid.Print());
    });
    EXPECT_FALSE(watch.Seen());
    EXPECT_EQ(PdfPages(), 1);
}

TEST_F(GridTest, AnUnansweredPrintIsReportedAndPrintsNothing) {
    Texts unexpected;
    BeginStrictSession([&](const Text& what) { unexpected.push_back(what); });
    WithGrid([](const Grid& grid) {
        EXPECT_FALSE(grid.Print());
        EXPECT_EQ(grid.ShowPrintPreview(), 0);
    });
    EXPECT_EQ(unexpected, (Texts{"print: 表格 2026-12-13", "print preview: 表格 2026-12-13"}));
}

// A print is named after what it holds, not after units: the title of the window that owns the
// grid's window, and the day. The name also makes the file a print dialog suggests.
TEST_F(GridTest, APrintIsNamedAfterTheOwnersTitleAndTheDay) {
    const struct {
        const char* name;
        Text owner;
        Text ownerTitle;
        Text document;
    } cases[] = {
        {"a window of its own", "", "", "表格 2026-12-13"},
        {"a window over another", "TestWindow", "", "测试窗口 2026-12-13"},
        {"a title that would name a folder", "TestWindow", "账本/2026", "账本-2026 2026-12-13"},
    };
    for (const auto& c : cases) {
        AnswerNextPrint();
        AnswerNextPrint();
        RunProgramInRuntime([&] {
            if (!c.owner.empty()) LoadWindow(c.owner);
            if (!c.ownerTitle.empty()) WindowHandle(c.owner).SetCaption(c.ownerTitle);
            LoadWindow(kWindow, c.owner);
            const Grid grid(kWindow, kGrid);
            grid.Print();
            grid.ShowPrintPreview();
            UnloadWindow(kWindow);
            if (!c.owner.empty()) UnloadWindow(c.owner);
        });
    }
    ASSERT_EQ(Prints().size(), 2 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Prints()[2 * i].document, cases[i].document) << cases[i].name;
        EXPECT_EQ(Prints()[2 * i + 1].document, cases[i].document) << cases[i].name;
    }
}

// The file a print dialog suggests is named after the whole print: a dot in the owner's title is
// no extension.
TEST_F(GridTest, ThePrintDialogSuggestsAFileNamedAfterTheWholePrint) {
    const struct {
        const char* name;
        Text ownerTitle;
        Text file;
    } cases[] = {
        {"a version number", "账本1.2", "账本1.2 2026-12-13.pdf"},
        {"a title that ends like a file", "账本.pdf", "账本.pdf 2026-12-13.pdf"},
    };
    // The real dialog, as a user meets it.
    const auto hook = std::exchange(runtime_detail::promptHooks().answerPrint, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString suggested;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QPrintDialog*>(window);
                if (dialog == nullptr || !dialog->isVisible()) continue;
                watch.stop();
                if (const auto* file = dialog->findChild<QLineEdit*>(u"filename"_s))
                    suggested = file->text();
                dialog->reject();
            }
        });
        watch.start(0);
        RunProgramInRuntime([&] {
            LoadWindow("TestWindow");
            WindowHandle("TestWindow").SetCaption(c.ownerTitle);
            LoadWindow(kWindow, "TestWindow");
            EXPECT_FALSE(Grid(kWindow, kGrid).Print());
            UnloadWindow(kWindow);
            UnloadWindow("TestWindow");
        });
        EXPECT_TRUE(suggested.endsWith(u'/' + ToQString(c.file))) << suggested.toStdString();
    }
    runtime_detail::promptHooks().answerPrint = hook;
}

// Where each of the preview's tools stands, by its text.
std::vector<std::string> ToolPlaces(const QToolBar& tools) {
    std::vector<std::string> places;
    for (QAction* action : tools.actions()) {
        const QWidget* widget = tools.widgetForAction(action);
        if (widget == nullptr || !widget->isVisible()) continue;
        const QRect r = widget->geometry();
        places.push_back(u"%1 %2,%3 %4x%5"_s.arg(action->text())
                             .arg(r.x())
                             .arg(r.y())
                             .arg(r.width())
                             .arg(r.height())
                             .toStdString());
    }
    return places;
}

// While the preview finds pages, the count beside the page buttons grows, and the buttons must
// stay where a click aimed at them lands; the page box and the count still show all they hold.
TEST_F(GridTest, PreviewButtonsStayPutWhilePagesAreFound) {
    using namespace std::chrono_literals;
    const auto slice = std::exchange(runtime_detail::PreviewFindingSlice(), 0ms);  // a page a step
    WithGrid([](const Grid& grid) {
        FillNamed(grid, 1500);
        QPrinter printer(QPrinter::HighResolution);
        GridPreview preview(*GridWidget(), printer, GridWidget()->window());
        preview.show();
        const auto* tools = preview.findChild<QToolBar*>();
        const auto* count = tools->findChild<QLabel*>();
        const auto* pageBox = tools->findChild<QSpinBox*>();
        const auto layOut = [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        };
        layOut();
        const auto places = ToolPlaces(*tools);
        ASSERT_TRUE(std::ranges::any_of(
            places, [](const std::string& p) { return p.starts_with(Utf8("末页 ")); }));
        int steps = 0;
        for (bool all = false; !all; ++steps) {
            all = preview.FindMorePages();
            layOut();
            SCOPED_TRACE(count->text().toStdString());
            ASSERT_EQ(ToolPlaces(*tools), places);
            EXPECT_GE(count->width(), count->sizeHint().width());
            EXPECT_GE(pageBox->width(), pageBox->sizeHint().width());
        }
        EXPECT_GT(steps, 10) << "the count never went past one digit";
    });
    runtime_detail::PreviewFindingSlice() = slice;
}

TEST_F(GridTest, AHandleWhoseWindowClosedRaisesTheFaultReport) {
    const struct {
        const char* name;
        std::function<void(const Grid&)> use;
    } uses[] = {
        {"RowCount", [](const Grid& g) { g.RowCount(); }},
        {"SetRowCount", [](const Grid& g) { g.SetRowCount(3); }},
        {"SetCell", [](const Grid& g) { g.SetCell(0, 0, "甲"); }},
        {"Cell", [](const Grid& g) { g.Cell(0, 0); }},
        {"ApplyRangeSetting", [](const Grid& g) { g.ApplyRangeSetting(0, 0, 1, 1, 2); }},
        {"AddListText", [](const Grid& g) { g.AddListText("甲"); }},
        {"Print", [](const Grid& g) { g.Print(); }},
        {"ShowPrintPreview", [](const Grid& g) { g.ShowPrintPreview(); }},
    };
    for (const auto& use : uses) {
        AnswerNextMessageBox();
        bool wentOn = false;
        RunProgramInRuntime([&] {
            LoadWindow(kWindow);
            const Grid grid(kWindow, kGrid);
            UnloadWindow(kWindow);
            LoadWindow(kWindow);  // another instance of the same window
            use.use(grid);
            wentOn = true;
        });
        EXPECT_FALSE(wentOn) << use.name;
        ASSERT_FALSE(MessageBoxes().empty()) << use.name;
        EXPECT_EQ(MessageBoxes().back().title, "运行时错误") << use.name;
        EXPECT_EQ(MessageBoxes().back().text.rfind("运行时错误 5", 0), 0u) << use.name;
    }
    EXPECT_EQ(MessageBoxes().size(), std::size(uses));
}

TEST_F(GridTest, SettingsAndModesOutsideTheGridsCodesRaiseTheFaultReport) {
    const struct {
        const char* name;
        std::function<void(const Grid&)> use;
    } uses[] = {
        {"cell setting 3", [](const Grid& g) { g.ApplyRangeSetting(0, 0, 1, 1, 3); }},
        {"list mode 1", [](const Grid& g) { g.ApplyColumnList(0, 1); }},
    };
    for (const auto& use : uses) {
        AnswerNextMessageBox();
        RunProgramInRuntime([&] {
            LoadWindow(kWindow);
            use.use(Grid(kWindow, kGrid));
        });
        ASSERT_FALSE(MessageBoxes().empty()) << use.name;
        EXPECT_EQ(MessageBoxes().back().text.rfind("运行时错误 5", 0), 0u) << use.name;
    }
}

TEST_F(GridTest, WindowClosingUnderThePreviewEndsItWithoutTouchingTheGrid) {
    AnswerNextMessageBox();
    AnswerNextPrint(m_pdf);
    int printed = -1;
    RunProgramInRuntime([&] {
        LoadWindow(kWindow);
        const Grid grid(kWindow, kGrid);
        FillNamed(grid, 3);
        // Runs before the answer, inside the preview's loop.
        QTimer::singleShot(0, [] { UnloadWindow(kWindow); });
        printed = grid.ShowPrintPreview();
        grid.Cell(0, 0);
        ADD_FAILURE() << "a closed window's grid was read";
    });
    EXPECT_EQ(printed, 0);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].title, "运行时错误");
}

}  // namespace
