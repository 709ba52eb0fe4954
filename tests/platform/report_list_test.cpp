// The report list's rows: stored at once, shown to the view in one notification.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/forms/report_list_view.h"

namespace {

TEST(ReportList, AppendedRowsAreReadableAtOnceAndReachTheViewTogether) {
    ReportListView view;
    view.setProperty("columns", QStringList{QStringLiteral("a"), QStringLiteral("b")});
    view.setProperty("checkBoxes", true);
    view.ApplyStoredColumns();
    ReportListModel& model = view.model();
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

}  // namespace
