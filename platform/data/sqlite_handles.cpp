/*
 * Wraps SQLite's C calls in handles that close or finalize themselves, and builds new database
 * files. OpenDatabase opens connections without SQLite's own mutex, Configure sets the lock wait
 * and full sync, and Prepare, BindTexts and Execute run statements. BuildNewDatabaseFile joins
 * them: it fills a private file in one transaction, then links it to the path.
 */
#include "platform/data/sqlite_handles.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>

namespace data_detail {

void ConnectionCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void StatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

Connection OpenDatabase(const std::string& utf8Path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before rc is checked, so a handle SQLite gives back on failure is still closed when
    // null is returned.
    Connection db(raw);
    if (rc != SQLITE_OK) return nullptr;
    return db;
}

bool Configure(sqlite3* db, int busyMs) {
    sqlite3_busy_timeout(db, busyMs);
    if (!Execute(db, "PRAGMA synchronous = FULL")) return false;
    const Statement check = Prepare(db, "PRAGMA synchronous");
    // FULL reads back as 2; reading it confirms the connection took the setting.
    return check && sqlite3_step(check.get()) == SQLITE_ROW &&
           sqlite3_column_int(check.get(), 0) == 2;
}

Statement Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        return nullptr;
    }
    return Statement(raw);
}

void BindTexts(sqlite3_stmt* statement, const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Parameters count from 1, so values[0] binds ?1; SQLITE_STATIC makes SQLite keep pointers
        // into values rather than copies.
        sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].data(),
                          static_cast<int>(values[i].size()), SQLITE_STATIC);
    }
}

bool Execute(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool BuildNewDatabaseFile(const std::string& utf8Path, const std::function<bool(sqlite3*)>& fill) {
    if (::access(utf8Path.c_str(), F_OK) == 0) return false;
    // Built aside and linked into place, so a reader never sees half a file, and a file that
    // appears at path meanwhile makes the link fail instead of being opened or removed.
    static std::atomic<int> serial = 0;
    // The process id and the counter keep names apart across processes and calls, e.g.
    // "a.db.new-1234-1".
    const std::string building =
        utf8Path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    ::unlink(building.c_str());
    bool built = false;
    {
        // The block closes the connection before the link, so the file is no longer held open when
        // it takes the name.
        const Connection db = OpenDatabase(building, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // No other connection knows the file, so nothing is waited for.
        if (db && Configure(db.get(), 0) && Execute(db.get(), "BEGIN IMMEDIATE")) {
            built = fill(db.get()) && Execute(db.get(), "COMMIT");
        }
    }
    // The link fails when something already stands at path; unlinking the side name afterwards
    // leaves a linked file in place.
    built = built && ::link(building.c_str(), utf8Path.c_str()) == 0;
    ::unlink(building.c_str());
    return built;
}

}  // namespace data_detail
