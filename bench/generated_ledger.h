#pragma once
// A ledger of realistic generated rows, written straight into Record.mdb, for the benchmarks.
#include <sqlite3.h>

#include <unistd.h>
#include <cstdio>

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <string>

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

// Indexes and the search index's triggers go before the rows and are built once after them, as
// the next connect adds them.
inline const char* const kFillWithoutIndexes =
    "PRAGMA synchronous=OFF; BEGIN; "
    "DROP INDEX IF EXISTS daishou_nocase_1; DROP INDEX IF EXISTS daishou_nocase_2;"
    "DROP INDEX IF EXISTS daishou_nocase_3; DROP INDEX IF EXISTS daishou_nocase_4;"
    "DROP INDEX IF EXISTS daishou_nocase_5; DROP INDEX IF EXISTS daishou_nocase_6;"
    "DROP INDEX IF EXISTS daishou_nocase_7; DROP INDEX IF EXISTS daishou_waybill;"
    "DROP INDEX IF EXISTS daishou_date; DROP TRIGGER IF EXISTS daishou_search_insert;"
    "DROP TRIGGER IF EXISTS daishou_search_delete;"
    "DROP TRIGGER IF EXISTS daishou_search_update; DROP TABLE IF EXISTS daishou_search;";

// Writes rows records, the i-th row(i), in one transaction after setup.
template <typename RowMaker>
void InsertLedgerRows(const Text& path, const char* setup, int rows, RowMaker row) {
    sqlite3* db = nullptr;
    sqlite3_open(TextToUtf8Bytes(path).c_str(), &db);
    sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO daishou VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                       nullptr);
    for (int i = 0; i < rows; ++i) {
        const std::array<Text, 8> fields = row(i);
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

// Fills the ledger at path with rows records; the next connect builds its indexes again.
inline void FillLedger(const Text& path, int rows) {
    static const Text kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周"};
    static const Text kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静",
                                  "丽", "强", "磊", "军",   "洋", "勇"};
    static const Text kCities[] = {"北京市海淀区", "上海市浦东新区", "广州市天河区",
                                   "深圳市南山区", "杭州市西湖区",   "成都市武侯区",
                                   "武汉市洪山区", "南京市鼓楼区"};
    std::mt19937 random(7);
    InsertLedgerRows(path, kFillWithoutIndexes, rows, [&random](int i) {
        const int carrier = static_cast<int>(random() % kCarriers);
        return std::array<Text, 8>{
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
    });
}

// Realistic consignments for the typing benchmark: names drawn from a long list of common
// surnames and given names, full addresses, eleven-digit mobiles, waybills "QL" and nine digits
// in row order, and now and then a customer with a Latin name. Bump the version when the rows
// change, so that cached ledgers are made again.
inline constexpr int kRealisticLedgerVersion = 1;

inline void FillRealisticLedger(const Text& path, int rows) {
    static const Text kSurnames[] = {
        "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马",
        "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许",
        "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋",
        "蔡", "余", "杜", "叶", "程", "苏", "魏", "吕", "丁", "任", "沈", "姚", "卢",
        "姜", "崔", "钟", "谭", "陆", "汪", "范", "金", "石", "廖", "贾", "夏", "韦",
        "付", "方", "白", "邹", "孟", "熊", "秦", "邱", "江", "尹", "薛", "闫", "段"};
    static const Text kGiven[] = {
        "伟",   "芳",   "娜", "敏", "静", "丽", "强",   "磊",   "军",   "洋",   "勇",
        "艳",   "杰",   "娟", "涛", "明", "超", "秀英", "霞",   "平",   "刚",   "桂英",
        "华",   "玉兰", "飞", "萍", "鹏", "红", "建华", "建国", "志强", "海燕", "晓东",
        "小红", "文",   "斌", "宇", "浩", "凯", "婷",   "雪",   "琳",   "丹",   "倩",
        "玲",   "辉",   "亮", "晨", "鑫", "博", "欣",   "佳"};
    static const Text kLatin[] = {"Quellan Ortiz", "Maren Holt",  "Ivo Brandt",
                                  "Selma Quist",   "Tomas Reyes", "Ada Lind"};
    static const Text kCities[] = {
        "北京市海淀区",       "北京市朝阳区",       "上海市浦东新区",     "上海市徐汇区",
        "广东省广州市天河区", "广东省深圳市南山区", "浙江省杭州市西湖区", "浙江省宁波市鄞州区",
        "四川省成都市武侯区", "湖北省武汉市洪山区", "江苏省南京市鼓楼区", "江苏省苏州市工业园区",
        "山东省青岛市市南区", "福建省厦门市思明区", "陕西省西安市雁塔区", "河南省郑州市金水区"};
    static const Text kStreets[] = {"文三路", "中山路", "人民路", "解放路", "建设路", "和平路",
                                    "长江路", "黄河路", "新华路", "学院路", "科技路", "光明街"};
    static const Text kPrefixes[] = {"130", "131", "132", "135", "136", "137", "138", "139",
                                     "150", "151", "152", "158", "159", "186", "187", "188"};
    std::mt19937 random(11);
    const auto pick = [&random](const auto& list) {
        return list[random() % (sizeof(list) / sizeof(list[0]))];
    };
    const auto digits = [&random](int count) {
        Text out;
        for (int i = 0; i < count; ++i) out += static_cast<char>('0' + random() % 10);
        return out;
    };
    InsertLedgerRows(path, kFillWithoutIndexes, rows, [&](int i) {
        // The five commonest surnames carry about a third of the people, as they do.
        const Text surname = random() % 10 < 3 ? kSurnames[random() % 5] : pick(kSurnames);
        Text name = random() % 500 == 0 ? pick(kLatin) : surname + pick(kGiven);
        if (random() % 3 == 0) name += pick(kGiven);
        Text address =
            pick(kCities) + pick(kStreets) + ToText(static_cast<int>(random() % 500 + 1)) + "号";
        if (random() % 2 == 0) {
            address += ToText(static_cast<int>(random() % 20 + 1)) + "幢" +
                       ToText(static_cast<int>(random() % 30 + 1)) + "0" +
                       ToText(static_cast<int>(random() % 9 + 1)) + "室";
        }
        Text amount = ToText(static_cast<int>(random() % 3000 + 10));
        if (random() % 4 == 0) amount += "." + digits(1);
        const int carrier = static_cast<int>(random() % kCarriers);
        Text waybill = ToText(i);
        waybill = "QL" + Text(9 - std::min<std::size_t>(9, waybill.size()), '0') + waybill;
        return std::array<Text, 8>{
            name,
            address,
            pick(kPrefixes) + digits(8),
            amount,
            CarrierName(carrier),
            "0" + ToText(static_cast<int>(10 + carrier)) + "-" + digits(8),
            waybill,
            DayText(static_cast<int>(random() % 1096)),
        };
    });
}

// The realistic ledger of rows records, made once and kept in /tmp by row count and generator
// version; delete it there to make it again.
inline Text CachedRealisticLedger(int rows) {
    const Text cache = "/tmp/bench_realistic_ledger_v" + ToText(kRealisticLedgerVersion) + "_" +
                       ToText(rows) + ".mdb";
    if (std::ifstream(cache).good()) return cache;
    const Text part = cache + "." + ToText(static_cast<int>(getpid())) + ".part";
    std::remove(part.c_str());
    CreateLedgerFile(part);
    FillRealisticLedger(part, rows);
    std::rename(part.c_str(), cache.c_str());
    return cache;
}

// The process's resident memory now, and at its peak since the last ResetPeakMemory, in MB.
inline double MemoryMb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024;
    }
    return 0;
}
inline double ResidentMb() { return MemoryMb("VmRSS:"); }
inline double PeakMb() { return MemoryMb("VmHWM:"); }
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
