#pragma once
// A ledger of realistic generated rows, written straight into Record.mdb, for the benchmarks.
#include <sqlite3.h>

#include <random>

#include "ledger/ledger_record.h"
#include "platform/text/encoding.h"

inline constexpr int kCarriers = 100;

inline Text CarrierName(int i) {
    static const Text kPlaces[] = {"顺通", "安达", "天运", "华捷", "中联",
                                   "远航", "鸿达", "速递", "佳吉", "宏远"};
    return kPlaces[i % 10] + kPlaces[(i / 10) % 10] + "物流";
}

// Dates over three years from 2010-01-01 (1096 days).
inline Text DayText(int day) {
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

// Fills the ledger at path with rows records; the next connect builds its indexes again.
inline void FillLedger(const Text& path, int rows) {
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
    sqlite3_exec(
        db,
        "PRAGMA synchronous=OFF; BEGIN; "
        "DROP INDEX IF EXISTS daishou_nocase_1; DROP INDEX IF EXISTS daishou_nocase_2;"
        "DROP INDEX IF EXISTS daishou_nocase_3; DROP INDEX IF EXISTS daishou_nocase_4;"
        "DROP INDEX IF EXISTS daishou_nocase_5; DROP INDEX IF EXISTS daishou_nocase_6;"
        "DROP INDEX IF EXISTS daishou_nocase_7; DROP INDEX IF EXISTS daishou_waybill;"
        "DROP INDEX IF EXISTS daishou_date; DROP TRIGGER IF EXISTS daishou_search_insert;"
        "DROP TRIGGER IF EXISTS daishou_search_delete;"
        "DROP TRIGGER IF EXISTS daishou_search_update; DROP TABLE IF EXISTS daishou_search;",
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
