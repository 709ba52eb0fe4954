#pragma once
// Owning handles for SQLite connections and statements; for platform/data sources only.

#include <memory>
#include <string>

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

// Opens an existing file (never creates one), read-write when it can, else read-only.
// Null when the file is missing or cannot be opened. path is UTF-8.
Connection OpenExistingDatabase(const std::string& utf8Path, bool* readOnly = nullptr);
// Null and the database's error text in error on failure.
Statement Prepare(sqlite3* db, const std::string& sql, std::string* error = nullptr);
// Runs statements that return no rows; false on the first failure.
bool Execute(sqlite3* db, const std::string& sql);

}  // namespace data_detail

namespace data_detail {

// Opens an existing file read-only; null when it is missing or cannot be opened.
Connection OpenExistingDatabaseReadOnly(const std::string& utf8Path);
// Creates a new file (an existing one is opened as it is); null on failure.
Connection CreateDatabase(const std::string& utf8Path);

}  // namespace data_detail
