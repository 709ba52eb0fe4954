// Fills the main window's ledger list with a million realistic rows through the program's own
// handle calls, and the list's model directly, in one run: the handle layer must cost little
// over the model, and a row little over its texts.
//
// Prints:
//   list fill api/direct N=1000000: <ratio>
//   list bytes per row N=1000000: <bytes>
//   peak RSS N=1000000: <MB>
#include <QApplication>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/forms/report_list_view.h"
#include "platform/forms/runtime.h"
#include "platform/forms/unit_handles.h"
#include "platform/text/values.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kTemplates = 4096;
using Row = std::array<Text, 8>;

// About 100 bytes of text a row: name, address, phone, amount, carrier, carrier phone, waybill,
// date, as a ledger holds them.
std::vector<Row> MakeTemplates() {
    const char* surnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
    const char* given[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军"};
    const char* cities[] = {"北京市海淀区", "上海市浦东新区", "广州市天河区", "成都市武侯区",
                            "杭州市西湖区", "武汉市洪山区",   "西安市雁塔区", "南京市鼓楼区"};
    const char* roads[] = {"中关村大街", "人民路", "解放路", "建设路", "和平街", "新华路"};
    const char* carriers[] = {"顺达物流", "安运快运", "通途货运", "远航物流"};
    std::vector<Row> rows;
    for (int i = 0; i < kTemplates; ++i) {
        Row row;
        row[0] = Text(surnames[i % 10]) + given[(i / 10) % 10];
        row[1] = Text(cities[i % 8]) + roads[(i / 8) % 6] + ToText(1 + i % 300) + "号" +
                 ToText(1 + i % 20) + "栋" + ToText(101 + i % 600) + "室";
        row[2] = "13" + ToText(800000000 + i * 7919 % 199999999);
        row[3] = ToText(((i * 37) % 100000) / 10.0);
        row[4] = carriers[i % 4];
        row[5] = "0" + ToText(10 + i % 90) + "-" + ToText(60000000 + i * 31 % 9999999);
        row[6] = ToText(2012000000 + i);
        row[7] = ToText(DateTime{2010 + i % 4, 1 + i % 12, 1 + i % 28});
        rows.push_back(row);
    }
    return rows;
}

// Bytes in use on the heap, large blocks that malloc maps on their own included.
std::size_t HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same rows into the model of a shown list of the same shape, without the handles.
double FillDirect(const std::vector<Row>& templates) {
    ReportListView view;
    QStringList titles;
    for (int c = 0; c < 8; ++c) titles << QString::number(c);
    view.setProperty("columns", titles);
    view.setProperty("checkBoxes", true);
    view.ApplyStoredColumns();
    view.resize(1023, 555);
    view.show();
    QApplication::processEvents();
    ReportListModel& model = view.model();
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRows; ++r) {
        const Row& row = templates[static_cast<std::size_t>(r % kTemplates)];
        const int item = model.AppendRow();
        for (int c = 0; c < 8; ++c) model.SetCell(item, c, row[static_cast<std::size_t>(c)]);
    }
    QApplication::processEvents();
    const double seconds = Seconds(start);
    if (qEnvironmentVariableIsSet("LIST_FILL_DETAIL"))
        std::printf("  model storage %.1f bytes a row\n",
                    static_cast<double>(model.StorageBytes()) / kRows);
    return seconds;
}

double FillThroughHandles(const std::vector<Row>& templates, std::size_t* heapBytes) {
    const ListView list("MainWindow", "超级列表框1");
    list.DeleteAllItems();
    ProcessPendingEvents();
    const std::size_t heapBefore = HeapBytes();
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRows; ++r) {
        const Row& row = templates[static_cast<std::size_t>(r % kTemplates)];
        const int item = list.InsertItem();
        for (int c = 0; c < 8; ++c) list.SetCellText(item, c, row[static_cast<std::size_t>(c)]);
    }
    const double loop = Seconds(start);
    ProcessPendingEvents();
    const double seconds = Seconds(start);
    if (qEnvironmentVariableIsSet("LIST_FILL_DETAIL"))
        std::printf("  calls %.0f ms, view notified %.0f ms\n", loop * 1000,
                    (seconds - loop) * 1000);
    // The first fill's growth: later fills reuse what earlier ones gave back.
    if (*heapBytes == 0) *heapBytes = HeapBytes() - heapBefore;
    list.DeleteAllItems();
    ProcessPendingEvents();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::vector<Row> templates = MakeTemplates();
    LoadWindow("MainWindow");

    double best[2] = {1e9, 1e9};
    std::size_t heapBytes = 0;
    // Each takes its turn first, so that neither always meets memory the other just gave back.
    for (int round = 0; round < 6; ++round) {
        if (round % 2 == 0) best[0] = std::min(best[0], FillThroughHandles(templates, &heapBytes));
        best[1] = std::min(best[1], FillDirect(templates));
        if (round % 2 == 1) best[0] = std::min(best[0], FillThroughHandles(templates, &heapBytes));
    }
    std::size_t textBytes = 0;
    for (int r = 0; r < kRows; ++r)
        for (const Text& cell : templates[static_cast<std::size_t>(r % kTemplates)])
            textBytes += cell.size();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("list fill api N=%d: %.0f ms\n", kRows, best[0] * 1000);
    std::printf("list fill direct N=%d: %.0f ms\n", kRows, best[1] * 1000);
    std::printf("list fill api/direct N=%d: %.2f\n", kRows, best[0] / best[1]);
    std::printf("list text bytes per row N=%d: %.0f\n", kRows,
                static_cast<double>(textBytes) / kRows);
    std::printf("list bytes per row N=%d: %.0f\n", kRows, static_cast<double>(heapBytes) / kRows);
    std::printf("peak RSS N=%d: %.0f MB\n", kRows, usage.ru_maxrss / 1024.0);
    return 0;
}
