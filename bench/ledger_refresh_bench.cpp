// The ledger refresh against a raw SQLite pass over the same rows, at 100,000 and 1,000,000
// realistic rows, with no filter, a keyword that matches about 1% and a date range of about 10%.
// It goes through RefreshLedgerList and the main window, as the program does.
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/globals.h"
#include "bench/generated_ledger.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "platform/data/condition.h"
#include "platform/files/files.h"
#include "platform/forms/application.h"
#include "platform/forms/runtime.h"
#include "platform/text/encoding.h"

namespace {

// The raw pass: the eight columns, then the amounts, every text copied.
double RawPass(const Text& path, const Text& condition) {
    // The names handed to TranslateCondition, so that the condition's fields can be turned into
    // SQL; they follow the order of the first SELECT's columns.
    static const Texts kFields = {"客户名称", "客户地址", "客户电话", "货款金额",
                                  "物流名称", "物流电话", "货单票号", "日期"};
    // The clock starts before the open, so opening the file and translating the condition count in
    // the raw time, while Refresh leaves its connect out.
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    sqlite3_open_v2(TextToUtf8Bytes(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string where;
    std::vector<std::string> values;
    // With an empty condition there is no WHERE clause and every row of daishou is read.
    if (!condition.empty()) {
        // The translated SQL becomes the WHERE clause, and its values are later bound in order to
        // the placeholders in it.
        const auto translated = TranslateCondition(condition, kFields);
        where = " WHERE " + translated->sql;
        values = translated->values;
    }
    std::vector<std::string> cells;
    std::vector<std::string> amounts;
    bool first = true;
    // Two queries with the same WHERE: all eight columns first, then the amount column alone.
    for (const char* columns :
         {"客户名称, 客户地址, 客户电话, 货款金额, 物流名称, 物流电话, 货单票号, 日期",
          "货款金额"}) {
        const std::string sql = "SELECT " + TextToUtf8Bytes(columns) + " FROM daishou" + where;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
        // SQLite's parameters count from 1, so value i goes to placeholder i + 1; SQLITE_TRANSIENT
        // has SQLite take its own copy of each value.
        for (std::size_t i = 0; i < values.size(); ++i) {
            sqlite3_bind_text(select, static_cast<int>(i + 1), values[i].c_str(), -1,
                              SQLITE_TRANSIENT);
        }
        // The first query's texts go into cells and the second's into amounts.
        std::vector<std::string>& out = first ? cells : amounts;
        first = false;
        // n is 8 for the first query and 1 for the second.
        const int n = sqlite3_column_count(select);
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                // A NULL cell gives a null pointer and is stored as an empty string; the length
                // comes from sqlite3_column_bytes, not from a terminator.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
                out.emplace_back(text ? text : "",
                                 static_cast<std::size_t>(sqlite3_column_bytes(select, c)));
            }
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Only RefreshLedgerList is timed, not the connect before it.
double Refresh(const Text& condition) {
    // A fresh connection each time, so that no earlier open's rows are found again.
    ConnectLedgerDatabase();
    ListFilter = condition;
    const auto start = std::chrono::steady_clock::now();
    RefreshLedgerList();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes; it is the process's
// high mark so far, not its current size.
double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RunProgramInRuntime([] {
        for (const int rows : {100000, 1000000}) {
            QTemporaryDir folder;
            SetProgramFolderForTests(Utf8BytesToText(folder.path().toStdString()));
            const Text path = GetProgramFolder() + "/" + kLedgerFileName;
            CreateLedgerFile(path);
            FillLedger(path, rows);
            LoadWindow(kMainWindow);
            ConnectLedgerDatabase();  // builds the indexes
            const struct {
                const char* name;
                Text condition;
            } cases[] = {
                {"none", ""},
                {"keyword", KeywordCondition(CarrierName(42))},
                {"date", DateRangeCondition({2011, 1, 1}, {2011, 4, 20})},
            };
            // The program's own refreshes first, so that the peak memory is theirs.
            double refresh[3];
            // Each case keeps the best of three refreshes.
            for (int k = 0; k < 3; ++k) {
                refresh[k] = 1e300;
                for (int i = 0; i < 3; ++i)
                    refresh[k] = std::min(refresh[k], Refresh(cases[k].condition));
            }
            const double peak = PeakRssMb();
            ListFilter.clear();
            // The window is unloaded before the raw passes, so they run without the list.
            UnloadWindow(kMainWindow);
            for (int k = 0; k < 3; ++k) {
                double raw = 1e300;
                for (int i = 0; i < 3; ++i) raw = std::min(raw, RawPass(path, cases[k].condition));
                // A ratio above 1 means the refresh took longer than the raw pass: 120 ms against
                // 80 ms prints 1.50.
                std::printf("refresh/raw N=%d %s: %.2f\n", rows, cases[k].name, refresh[k] / raw);
                std::printf("  (refresh %.1f ms, raw %.1f ms)\n", refresh[k], raw);
            }
            // The bare millisecond lines are printed only for the million-row size.
            if (rows == 1000000) {
                std::printf("refresh ms N=1000000 keyword: %.1f\n", refresh[1]);
                std::printf("refresh ms N=1000000 none: %.1f\n", refresh[0]);
            }
            // Since the peak is a high mark, it also covers generating and filling the ledger and,
            // at the second size, everything the first size used.
            std::printf("peak RSS N=%d: %.0f\n", rows, peak);
            std::fflush(stdout);
        }
        EndProgram();
    });
}
