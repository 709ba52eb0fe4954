// The report list's rows: stored at once, shown to the view in one notification.
#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/report_list_view.h"

namespace {

TEST(ReportList, AppendedRowsAreReadableAtOnceAndReachTheViewTogether) {
    ReportListView view;
    view.setProperty("columns", QStringList{QStringLiteral("a"), QStringLiteral("b")});
    view.setProperty("checkBoxes", true);
    view.ApplyStoredColumns();
    ReportListModel& model = view.model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    for (int r = 0; r < 3; ++r) {
        const int row = model.AppendRow();
        EXPECT_EQ(row, r);
        model.SetCell(row, 1, "张三");
    }
    model.SetChecked(2, true);
    EXPECT_EQ(model.Rows(), 3);
    EXPECT_EQ(model.Cell(2, 1), "张三");
    EXPECT_TRUE(model.Checked(2));
    EXPECT_EQ(inserted.count(), 0);

    QCoreApplication::processEvents();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 1), Qt::DisplayRole).toString(), QStringLiteral("张三"));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::Checked);
}

TEST(ReportList, CellsOutsideTheListReadEmptyAndIgnoreWrites) {
    ReportListModel model;
    model.SetColumns({QStringLiteral("a")}, {});
    model.AppendRow();
    model.SetCell(5, 0, "x");
    model.SetCell(0, 3, "x");
    EXPECT_EQ(model.Cell(-1, 0), "");
    EXPECT_EQ(model.Cell(0, 1), "");
    EXPECT_FALSE(model.Checked(9));
}

TEST(ReportList, ClearingDropsRowsNotYetShown) {
    ReportListView view;
    view.setProperty("columns", QStringList{QStringLiteral("a")});
    view.ApplyStoredColumns();
    view.model().AppendRow();
    view.model().Clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.model().rowCount(), 0);
    EXPECT_EQ(view.CurrentRow(), -1);
}

// Rows are packed as they are filled; a rewrite of any row, cells of any length and rows over
// many arena chunks must all read back exactly, and leave the other rows alone.
TEST(ReportList, PackedRowsReadBackExactlyAfterRewrites) {
    ReportListView view;
    view.setProperty("columns",
                     QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    view.ApplyStoredColumns();
    ReportListModel& model = view.model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    const auto expected = [](int row, int column) {
        // Lengths around the one- and two-byte length codes, and an empty cell.
        static const int lengths[] = {0, 1, 127, 128, 300, 16383, 16384, 70000};
        const int length = lengths[(row * 3 + column) % 8];
        return std::string(static_cast<std::size_t>(length), static_cast<char>('a' + row % 26)) +
               (row % 5 == 0 ? std::string("北京") : std::string());
    };
    const int rows = 400;  // past a megabyte: several chunks
    for (int r = 0; r < rows; ++r) {
        const int row = model.AppendRow();
        for (int c = 0; c < 3; ++c) model.SetCell(row, c, expected(r, c));
    }
    QCoreApplication::processEvents();
    model.SetCell(7, 1, "改");           // a packed row
    model.SetCell(rows - 1, 0, "末行");  // the row still being filled
    model.SetCell(0, 2, "首");
    model.SetChecked(7, true);

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 3; ++c) {
            std::string want = expected(r, c);
            if (r == 7 && c == 1) want = "改";
            if (r == rows - 1 && c == 0) want = "末行";
            if (r == 0 && c == 2) want = "首";
            ASSERT_EQ(model.Cell(r, c), want) << r << "," << c;
        }
    }
    EXPECT_TRUE(model.Checked(7));
    EXPECT_FALSE(model.Checked(8));
}

// Rewrites between appends: a rewritten row moves to the end of the arena, behind rows packed
// later; every row must still read its own cells, whichever rows moved before or after it.
TEST(ReportList, RewritesBetweenAppendsLeaveEveryRowItsOwnCells) {
    ReportListModel model;
    model.SetColumns({QStringLiteral("a"), QStringLiteral("b")}, {});
    struct Step {
        const char* what;
        int row;  // -1 appends a row
        int column;
        Text text;
    };
    const Step steps[] = {
        {"append", -1, 0, "甲"},
        {"append", -1, 0, "乙"},
        {"the first row while the second is pending", 0, 1, "甲一"},
        {"append", -1, 0, "丙"},
        {"the row packed just before the pending one", 1, 1, "乙一"},
        {"a row rewritten twice", 0, 0, "甲二"},
        {"the pending row", 2, 1, "丙一"},
        {"append", -1, 0, "丁"},
        {"the row pending at the last rewrite", 2, 0, "丙二"},
        {"a rewrite to a longer cell", 1, 0, std::string(200, 'x')},
        {"append", -1, 0, "戊"},
        {"a rewrite to an empty cell", 3, 0, ""},
        {"append", -1, 1, "己一"},
        {"the pending row's first cell after its second", 5, 0, "己"},
        {"the pending row's first cell again", 5, 0, "己二"},
        {"append", -1, 0, "庚"},
        {"a rewrite while the pending row is packed as it comes", 4, 1, "戊一"},
        {"the pending row after that rewrite", 6, 1, "庚一"},
    };
    std::vector<std::vector<Text>> want;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        int row = step.row;
        if (row < 0) {
            row = model.AppendRow();
            want.emplace_back(2);
        }
        model.SetCell(row, step.column, step.text);
        want[static_cast<std::size_t>(row)][static_cast<std::size_t>(step.column)] = step.text;
        ASSERT_EQ(model.Rows(), static_cast<int>(want.size()));
        for (int r = 0; r < model.Rows(); ++r)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(model.Cell(r, c),
                          want[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                    << r << "," << c;
    }
}

// A snapshot shares the list's arena: whatever the list does next, refills that reuse its chunks
// included, the snapshot reads the rows as they were, the one still being filled among them.
TEST(ReportList, ASnapshotKeepsTheRowsAsTheyWereWhateverTheListDoesNext) {
    const auto original = [](int row, int column) {
        if (row == 2999 && column == 1) return std::string();  // not yet written at the snapshot
        return std::string(1000, static_cast<char>('a' + row % 26)) + std::to_string(row) + "号" +
               std::to_string(column);
    };
    const struct {
        const char* name;
        std::function<void(ReportListModel&)> change;
    } changes[] = {
        {"a packed row rewritten", [](ReportListModel& m) { m.SetCell(5, 0, "改"); }},
        {"the row being filled at the snapshot rewritten",
         [](ReportListModel& m) { m.SetCell(2999, 0, "改"); }},
        {"rows appended", [](ReportListModel& m) { m.SetCell(m.AppendRow(), 1, "新"); }},
        {"cleared and refilled over the same chunks",
         [](ReportListModel& m) {
             m.Clear();
             for (int r = 0; r < 4000; ++r) m.SetCell(m.AppendRow(), 0, std::string(1000, 'z'));
         }},
        {"unused storage given back",
         [](ReportListModel& m) {
             m.Clear();
             m.GiveBackUnused();
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        auto model = std::make_unique<ReportListModel>();
        model->SetColumns({QStringLiteral("a"), QStringLiteral("b")}, {});
        for (int r = 0; r < 3000; ++r) {  // several chunks
            const int row = model->AppendRow();
            model->SetCell(row, 0, original(row, 0));
            if (r < 2999) model->SetCell(row, 1, original(row, 1));
        }
        const ListRows snapshot = model->Snapshot();
        change.change(*model);
        model.reset();  // the snapshot outlives its list

        ASSERT_EQ(snapshot.ItemCount(), 3000);
        ASSERT_EQ(snapshot.ColumnCount(), 2);
        for (int r = 0; r < 3000; ++r)
            for (int c = 0; c < 2; ++c)
                ASSERT_TRUE(snapshot.CellText(r, c) == original(r, c)) << r << "," << c;
        EXPECT_EQ(snapshot.CellText(3000, 0), "");
        EXPECT_EQ(snapshot.CellText(0, 2), "");
    }
}

TEST(ReportList, ASnapshotOfAnEmptyListHasNoRows) {
    ReportListModel model;
    model.SetColumns({QStringLiteral("a")}, {});
    const ListRows snapshot = model.Snapshot();
    EXPECT_EQ(snapshot.ItemCount(), 0);
    EXPECT_EQ(snapshot.CellText(0, 0), "");
    EXPECT_EQ(ListRows().ItemCount(), 0);
}

}  // namespace

// A cleared list packs its next rows into the arena it had: they must read as themselves, never
// as rows of the fill before. What a fill leaves unused stays for the next one until it is given
// back.
TEST(ReportList, ARefillReusesTheArenaAndGivesBackWhatItLeavesUnused) {
    ReportListModel model;
    model.SetColumns({QStringLiteral("a"), QStringLiteral("b")}, {});
    const auto fill = [&](int rows, std::size_t width, char mark) {
        model.Clear();
        for (int r = 0; r < rows; ++r) {
            const int row = model.AppendRow();
            model.SetCell(row, 0, std::string(width, mark) + std::to_string(r));
            model.SetCell(row, 1, std::to_string(r));
        }
        model.Flush();
        model.GiveBackUnused();
    };
    const auto check = [&](int rows, std::size_t width, char mark) {
        ASSERT_EQ(model.Rows(), rows);
        for (int r = 0; r < rows; ++r) {
            ASSERT_EQ(model.Cell(r, 0), std::string(width, mark) + std::to_string(r)) << r;
            ASSERT_EQ(model.Cell(r, 1), std::to_string(r)) << r;
        }
    };
    fill(5000, 1000, 'a');  // several chunks
    check(5000, 1000, 'a');
    const std::size_t full = model.StorageBytes();
    fill(3, 3000000, 'b');  // each row larger than a chunk
    check(3, 3000000, 'b');
    fill(4000, 1000, 'c');
    check(4000, 1000, 'c');
    EXPECT_LE(model.StorageBytes(), full);
    const std::size_t refilled = model.StorageBytes();
    model.Clear();
    model.SetCell(model.AppendRow(), 0, "e");
    model.Flush();
    EXPECT_EQ(model.StorageBytes(), refilled) << "a short fill keeps the arena of a long one";
    fill(2, 10, 'd');
    check(2, 10, 'd');
    EXPECT_LT(model.StorageBytes(), full / 2);
    fill(0, 0, 'e');
    check(0, 0, 'e');
    EXPECT_LT(model.StorageBytes(), 64u * 1024);
}
