// Filling the report list as a ledger refresh does: append a row, set its eight cells.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "platform/forms/report_list_view.h"
#include "platform/text/values.h"

using namespace Qt::Literals::StringLiterals;

namespace {

void FillReportList(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    QStringList titles;
    for (int c = 0; c < 8; ++c) titles << QString::number(c);
    for (auto _ : state) {
        ReportListModel model;
        model.SetColumns(titles, {});
        model.SetCheckable(true);
        for (int r = 0; r < rows; ++r) {
            const int row = model.AppendRow();
            model.SetCell(row, 0, "张三");
            model.SetCell(row, 1, "北京市海淀区");
            model.SetCell(row, 2, "13800000000");
            model.SetCell(row, 3, ToText(r * 1.5));
            model.SetCell(row, 4, "物流");
            model.SetCell(row, 5, "010-12345678");
            model.SetCell(row, 6, ToText(r));
            model.SetCell(row, 7, "2012-03-05");
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(FillReportList)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The same with the list shown, as the ledger refresh fills it.
void FillShownReportList(benchmark::State& state) {
    int argc = 0;
    static QApplication* application = [&] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, nullptr);
    }();
    (void)application;
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ReportListView view;
        view.setProperty("columns", QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s,
                                                u"f"_s, u"g"_s, u"h"_s});
        view.setProperty("checkBoxes", true);
        view.ApplyStoredColumns();
        view.resize(1024, 555);
        view.show();
        ReportListModel& model = view.model();
        for (int r = 0; r < rows; ++r) {
            const int row = model.AppendRow();
            for (int c = 0; c < 8; ++c) model.SetCell(row, c, "北京市海淀区");
        }
        QApplication::processEvents();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(FillShownReportList)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
