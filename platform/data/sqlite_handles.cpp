#include "platform/data/sqlite_handles.h"

#include <sqlite3.h>

namespace data_detail {

void ConnectionCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void StatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

Connection OpenExistingDatabase(const std::string& utf8Path, bool* readOnly) {
    // READWRITE alone never creates the file, and falls back to read-only on a protected one.
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) return nullptr;
    if (readOnly) *readOnly = sqlite3_db_readonly(raw, "main") == 1;
    return db;
}

Statement Prepare(sqlite3* db, const std::string& sql, std::string* error) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        if (error) *error = sqlite3_errmsg(db);
        return nullptr;
    }
    return Statement(raw);
}

bool Execute(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace data_detail

namespace data_detail {

Connection OpenExistingDatabaseReadOnly(const std::string& utf8Path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) return nullptr;
    return db;
}

Connection CreateDatabase(const std::string& utf8Path) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(utf8Path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) return nullptr;
    return db;
}

}  // namespace data_detail
