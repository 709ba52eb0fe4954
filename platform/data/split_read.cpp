#include "platform/data/split_read.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#include "platform/data/condition.h"
#include "platform/data/query_plan.h"
#include "platform/data/record_set.h"
#include "platform/text/encoding.h"

namespace data_detail {

namespace {

// Below this span of rowids a table is read at once: starting the parts would cost more than
// they save.
std::int64_t g_floorRows = 20000;
int g_parts = 0;  // 0: one part for each processor
constexpr int kMostParts = 8;
constexpr int kRangesPerPart = 4;
std::function<void()> g_pause;

int PartCount() {
    if (g_parts > 0) return g_parts;
    return static_cast<int>(std::min<unsigned>(std::thread::hardware_concurrency(), kMostParts));
}

// The same query narrowed to the rowids from first to last, bound after its own values.
std::string RangeQuery(const std::string& select, const std::string& where) {
    return WithCondition(select, where.empty() ? "rowid >= ? AND rowid <= ?"
                                               : "(" + where + ") AND rowid >= ? AND rowid <= ?");
}

// One range of rowids, on a statement of the range query whose condition values are bound;
// SQLITE_DONE when it was read whole.
int ReadRange(sqlite3_stmt* select, int values, std::int64_t first, std::int64_t last, Rows* out) {
    try {
        sqlite3_reset(select);
        sqlite3_bind_int64(select, values + 1, first);
        sqlite3_bind_int64(select, values + 2, last);
        return ReadRows(select, out);
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

bool Busy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

}  // namespace

int ScanConnections(std::int64_t span) {
    const int parts = PartCount();
    return parts >= 2 && span >= g_floorRows && span >= parts ? parts : 1;
}

void SplitReaders::Reset(const std::string& utf8Path) {
    m_readers.clear();
    m_path = utf8Path;
    struct stat info {};
    m_known = ::stat(utf8Path.c_str(), &info) == 0;
    m_device = info.st_dev;
    m_inode = info.st_ino;
}

bool SplitReaders::SameFile() const {
    struct stat info {};
    return m_known && ::stat(m_path.c_str(), &info) == 0 && info.st_dev == m_device &&
           info.st_ino == m_inode;
}

Connection* SplitReaders::Reader(std::size_t i) {
    // Only the file the main connection has open may be read: a file put in its place since
    // would give other rows.
    if (!SameFile()) {
        m_readers.clear();
        return nullptr;
    }
    while (m_readers.size() <= i) {
        Connection reader = OpenDatabase(m_path, SQLITE_OPEN_READONLY);
        if (!reader || !SameFile()) return nullptr;
        // A part that meets a writer's lock is read by the main connection instead.
        sqlite3_busy_timeout(reader.get(), 0);
        m_readers.push_back(std::move(reader));
    }
    return &m_readers[i];
}

SplitRead ReadInParts(sqlite3* db, SplitReaders& readers, const Text& table,
                      const std::string& select, const std::string& where,
                      const std::vector<std::string>& values, Rows* out) {
    if (PartCount() < 2 || !sqlite3_get_autocommit(db)) return SplitRead::NotSplit;
    // A statement that has given a row and not yet finished holds the read lock. Each bound is
    // a query of its own, which finds it at an end of the table instead of scanning it.
    const std::string quoted = QuoteIdentifier(table);
    Statement lock = Prepare(db, "SELECT (SELECT min(rowid) FROM " + quoted +
                                     "), (SELECT max(rowid) FROM " + quoted + ")");
    if (!lock) return SplitRead::NotSplit;
    if (sqlite3_step(lock.get()) != SQLITE_ROW) return SplitRead::Failed;
    if (sqlite3_column_type(lock.get(), 0) == SQLITE_NULL) return SplitRead::NotSplit;
    const std::int64_t least = sqlite3_column_int64(lock.get(), 0);
    const std::int64_t most = sqlite3_column_int64(lock.get(), 1);
    const __int128 span = static_cast<__int128>(most) - least + 1;
    const int parts = ScanConnections(static_cast<std::int64_t>(
        std::min<__int128>(span, std::numeric_limits<std::int64_t>::max())));
    if (parts < 2) return SplitRead::NotSplit;
    // Only a plain scan of the table splits into ranges of rowids without losing an index.
    const std::string utf8Table = TextToUtf8Bytes(table);
    const std::string sql = WithCondition(select, where);
    const auto plan = PlanOf(db, sql, values);
    if (!plan || *plan != std::vector<std::string>{"SCAN " + utf8Table}) {
        return SplitRead::NotSplit;
    }
    // With a write-ahead log each connection would read its own snapshot.
    {
        const Statement mode = Prepare(db, "PRAGMA journal_mode");
        if (!mode || sqlite3_step(mode.get()) != SQLITE_ROW) return SplitRead::NotSplit;
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
        if (!name || sqlite3_stricmp(name, "wal") == 0) return SplitRead::NotSplit;
    }
    const std::string rangeSql = RangeQuery(select, where);
    const auto rangePlan = PlanOf(db, rangeSql, values);
    if (!rangePlan || rangePlan->size() != 1 ||
        rangePlan->front().rfind("SEARCH " + utf8Table + " USING INTEGER PRIMARY KEY", 0) != 0) {
        return SplitRead::NotSplit;
    }
    std::vector<sqlite3*> connections{db};
    for (int k = 1; k < parts; ++k) {
        Connection* reader = readers.Reader(static_cast<std::size_t>(k - 1));
        if (!reader) return SplitRead::NotSplit;
        connections.push_back(reader->get());
    }
    if (g_pause) g_pause();

    // More ranges than connections, each taken by the next connection free, so that one slow
    // connection does not hold up the whole read.
    const int ranges = static_cast<int>(std::min<__int128>(span, parts * kRangesPerPart));
    std::vector<Rows> pieces(static_cast<std::size_t>(ranges));
    std::vector<int> results(pieces.size(), SQLITE_DONE);
    const auto firstOf = [&](int k) {
        return static_cast<std::int64_t>(least + span * k / ranges);
    };
    const auto lastOf = [&](int k) { return k + 1 == ranges ? most : firstOf(k + 1) - 1; };
    const int valueCount = static_cast<int>(values.size());
    std::atomic<int> next = 0;
    std::atomic<bool> faulted = false;
    const auto readRanges = [&](sqlite3* on) {
        const Statement select = Prepare(on, rangeSql);
        if (!select) {
            if (!Busy(sqlite3_errcode(on))) faulted = true;
            return;
        }
        BindTexts(select.get(), values);
        for (int k = next++; k < ranges; k = next++) {
            const auto i = static_cast<std::size_t>(k);
            results[i] = ReadRange(select.get(), valueCount, firstOf(k), lastOf(k), &pieces[i]);
            // A writer waiting to commit keeps new readers out, but not the lock held on db:
            // the main connection reads this range again after the others.
            if (Busy(results[i])) return;
        }
    };
    std::vector<std::thread> threads;
    for (int k = 1; k < parts; ++k) {
        try {
            threads.emplace_back(readRanges, connections[static_cast<std::size_t>(k)]);
        } catch (const std::system_error&) {
            // No thread to be had: the others take its ranges.
            break;
        }
    }
    readRanges(db);
    for (std::thread& thread : threads) thread.join();
    if (faulted) return SplitRead::NotSplit;
    Statement again;
    for (int k = 0; k < ranges; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!Busy(results[i])) continue;
        if (!again) {
            again = Prepare(db, rangeSql);
            if (!again) return SplitRead::NotSplit;
            BindTexts(again.get(), values);
        }
        pieces[i] = Rows();
        results[i] = ReadRange(again.get(), valueCount, firstOf(k), lastOf(k), &pieces[i]);
    }
    // Anything else is read again at once, on the main connection alone, which reports it.
    for (const int result : results) {
        if (result != SQLITE_DONE) return SplitRead::NotSplit;
    }
    *out = std::move(pieces[0]);
    for (std::size_t i = 1; i < pieces.size(); ++i) out->Append(std::move(pieces[i]));
    return SplitRead::Read;
}

}  // namespace data_detail

namespace record_set_testing {
void SetSplitRead(std::int64_t floorRows, int parts) {
    data_detail::g_floorRows = floorRows;
    data_detail::g_parts = parts;
}
void SetSplitReadPause(std::function<void()> pause) { data_detail::g_pause = std::move(pause); }
}  // namespace record_set_testing
