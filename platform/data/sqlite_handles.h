#pragma once
// Owning handles for SQLite connections and statements; for platform/data sources only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace data_detail {

struct ConnectionCloser {
    void operator()(sqlite3* db) const;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Opens path (UTF-8) with SQLite's open flags; null when it cannot be opened. Without
// SQLITE_OPEN_CREATE a missing file is never made.
Connection OpenDatabase(const std::string& utf8Path, int flags);
// Makes every write wait up to busyMs for another connection's lock and reach the disk before
// its commit returns; false when the connection refuses.
bool Configure(sqlite3* db, int busyMs);
// Null on failure; sqlite3_errmsg tells why.
Statement Prepare(sqlite3* db, const std::string& sql);
// Binds the texts (UTF-8) to the statement's parameters in order; they must outlive its steps.
void BindTexts(sqlite3_stmt* statement, const std::vector<std::string>& values);
// Runs statements that return no rows; false on the first failure.
bool Execute(sqlite3* db, const std::string& sql);

// Makes a new database file at path (UTF-8): fill runs inside one transaction on a file built
// beside it, which is then linked into place. False when path exists (then or by the time the
// file is ready) or fill or any step fails; a file at path is never replaced or removed, and
// nothing is left behind.
bool BuildNewDatabaseFile(const std::string& utf8Path, const std::function<bool(sqlite3*)>& fill);

}  // namespace data_detail
