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
#include <random>

#include "app/globals.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "platform/data/condition.h"
#include "platform/files/files.h"
#include "platform/forms/application.h"
#include "platform/forms/runtime.h"
#include "platform/text/encoding.h"

namespace {

constexpr int kCarriers = 100;

Text CarrierName(int i) {
    static const Text kPlaces[] = {"顺通", "安达", "天运", "华捷", "中联",
                                   "远航", "鸿达", "速递", "佳吉", "宏远"};
    return kPlaces[i % 10] + kPlaces[(i / 10) % 10] + "物流";
}

// Dates over three years from 2010-01-01 (1096 days).
Text DayText(int day) {
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 2010;
    for (;;) {
        const int days = year % 4 == 0 ? 366 : 365;
        if (day < days) break;
        day -= days;
        ++year;
    }
    int month = 0;
    for (;; ++month) {
        const int days = kMonthDays[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
        if (day < days) break;
        day -= days;
    }
    return ToText(DateTime{year, month + 1, day + 1});
}

void Fill(const Text& path, int rows) {
    static const Text kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周"};
    static const Text kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静",
                                  "丽", "强", "磊", "军",   "洋", "勇"};
    static const Text kCities[] = {"北京市海淀区", "上海市浦东新区", "广州市天河区",
                                   "深圳市南山区", "杭州市西湖区",   "成都市武侯区",
                                   "武汉市洪山区", "南京市鼓楼区"};
    std::mt19937 random(7);
    sqlite3* db = nullptr;
    sqlite3_open(TextToUtf8Bytes(path).c_str(), &db);
    // Indexes are built once after the rows, as the connect adds them.
    sqlite3_exec(db,
                 "PRAGMA synchronous=OFF; BEGIN; "
                 "DROP INDEX IF EXISTS daishou_nocase_1; DROP INDEX IF EXISTS daishou_nocase_2;"
                 "DROP INDEX IF EXISTS daishou_nocase_3; DROP INDEX IF EXISTS daishou_nocase_4;"
                 "DROP INDEX IF EXISTS daishou_nocase_5; DROP INDEX IF EXISTS daishou_nocase_6;"
                 "DROP INDEX IF EXISTS daishou_nocase_7; DROP INDEX IF EXISTS daishou_waybill;"
                 "DROP INDEX IF EXISTS daishou_date;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO daishou VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                       nullptr);
    for (int i = 0; i < rows; ++i) {
        const int carrier = static_cast<int>(random() % kCarriers);
        const Text fields[8] = {
            kSurnames[random() % 10] + kGiven[random() % 12],
            kCities[random() % 8] + ToText(static_cast<int>(random() % 300 + 1)) + "号",
            "13" + ToText(static_cast<long long>(100000000 + random() % 900000000)),
            ToText(static_cast<int>(random() % 2000)) + "." +
                ToText(static_cast<int>(random() % 10)),
            CarrierName(carrier),
            "0" + ToText(static_cast<int>(10 + carrier)) + "-" +
                ToText(static_cast<int>(60000000 + random() % 9999999)),
            "YD" + ToText(static_cast<long long>(1000000000LL + i)),
            DayText(static_cast<int>(random() % 1096)),
        };
        for (int c = 0; c < 8; ++c) {
            const std::string value = TextToUtf8Bytes(fields[c]);
            sqlite3_bind_text(insert, c + 1, value.c_str(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The raw pass: the eight columns, then the amounts, every text copied.
double RawPass(const Text& path, const Text& condition) {
    static const Texts kFields = {"客户名称", "客户地址", "客户电话", "货款金额",
                                  "物流名称", "物流电话", "货单票号", "日期"};
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    sqlite3_open_v2(TextToUtf8Bytes(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string where;
    std::vector<std::string> values;
    if (!condition.empty()) {
        const auto translated = TranslateCondition(condition, kFields);
        where = " WHERE " + translated->sql;
        values = translated->values;
    }
    std::vector<std::string> cells;
    std::vector<std::string> amounts;
    bool first = true;
    for (const char* columns :
         {"客户名称, 客户地址, 客户电话, 货款金额, 物流名称, 物流电话, 货单票号, 日期",
          "货款金额"}) {
        const std::string sql = "SELECT " + TextToUtf8Bytes(columns) + " FROM daishou" + where;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
        for (std::size_t i = 0; i < values.size(); ++i) {
            sqlite3_bind_text(select, static_cast<int>(i + 1), values[i].c_str(), -1,
                              SQLITE_TRANSIENT);
        }
        std::vector<std::string>& out = first ? cells : amounts;
        first = false;
        const int n = sqlite3_column_count(select);
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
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

double Refresh(const Text& condition) {
    // A fresh connection each time, so that no earlier open's rows are found again.
    ConnectLedgerDatabase();
    ListFilter = condition;
    const auto start = std::chrono::steady_clock::now();
    RefreshLedgerList();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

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
            Fill(path, rows);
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
            for (int k = 0; k < 3; ++k) {
                refresh[k] = 1e300;
                for (int i = 0; i < 3; ++i)
                    refresh[k] = std::min(refresh[k], Refresh(cases[k].condition));
            }
            const double peak = PeakRssMb();
            ListFilter.clear();
            UnloadWindow(kMainWindow);
            for (int k = 0; k < 3; ++k) {
                double raw = 1e300;
                for (int i = 0; i < 3; ++i) raw = std::min(raw, RawPass(path, cases[k].condition));
                std::printf("refresh/raw N=%d %s: %.2f\n", rows, cases[k].name, refresh[k] / raw);
                std::printf("  (refresh %.1f ms, raw %.1f ms)\n", refresh[k], raw);
            }
            if (rows == 1000000) {
                std::printf("refresh ms N=1000000 keyword: %.1f\n", refresh[1]);
                std::printf("refresh ms N=1000000 none: %.1f\n", refresh[0]);
            }
            std::printf("peak RSS N=%d: %.0f\n", rows, peak);
            std::fflush(stdout);
        }
        EndProgram();
    });
}
