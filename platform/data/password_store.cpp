#include "platform/data/password_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string_view>

#include "platform/data/sqlite_handles.h"
#include "platform/text/encoding.h"

using namespace data_detail;

namespace {

// Each database file holds its records in this one table, in rowid order.
constexpr std::string_view kTable = "records";

std::string ToUtf8(const Text& text) {
    const std::u8string utf8 = TextToUtf8(text);
    return std::string(utf8.begin(), utf8.end());
}

Text ColumnText(sqlite3_stmt* statement, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return bytes ? Utf8BytesToText(std::string_view(bytes, static_cast<std::size_t>(size)))
                 : Text{};
}

std::string QuoteName(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + '"';
}

struct Database {
    Connection db;
    Texts fields;
    // The current record's rowid; none past the last record.
    std::optional<std::int64_t> current;
};

struct Store {
    std::map<Text, Database> open;
    Database* current = nullptr;
};

Store& store() {
    static Store instance;
    return instance;
}

// The rowid of the first record after `after` (the first record without one).
std::optional<std::int64_t> NextRecord(Database& database, std::optional<std::int64_t> after) {
    const std::string sql = "SELECT rowid FROM " + QuoteName(kTable) +
                            (after ? " WHERE rowid > ?1" : "") + " ORDER BY rowid LIMIT 1";
    const Statement statement = Prepare(database.db.get(), sql);
    if (!statement) return std::nullopt;
    if (after) sqlite3_bind_int64(statement.get(), 1, *after);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(statement.get(), 0);
}

bool IsField(const Database& database, const Text& field) {
    for (const Text& name : database.fields)
        if (name == field) return true;
    return false;
}

// Nothing lasts unless it is on disk when the write returns, and a second opener waits a
// little instead of failing at once.
bool PrepareConnection(sqlite3* db) {
    sqlite3_busy_timeout(db, 2000);
    if (!Execute(db, "PRAGMA synchronous=FULL")) return false;
    const Statement check = Prepare(db, "PRAGMA synchronous");
    return check && sqlite3_step(check.get()) == SQLITE_ROW &&
           sqlite3_column_int(check.get(), 0) == 2;
}

std::optional<Texts> ReadFields(sqlite3* db) {
    const Statement statement =
        Prepare(db, "SELECT name FROM pragma_table_info(" + QuoteName(kTable) + ")");
    if (!statement) return std::nullopt;
    Texts fields;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
        fields.push_back(ColumnText(statement.get(), 0));
    if (rc != SQLITE_DONE || fields.empty()) return std::nullopt;
    return fields;
}

}  // namespace

bool OpenPasswordDatabase(const Text& path, const Text& alias) {
    Store& s = store();
    if (const auto open = s.open.find(alias); open != s.open.end()) {
        if (s.current == &open->second) s.current = nullptr;
        s.open.erase(open);
    }
    s.current = nullptr;
    Connection db = OpenExistingDatabase(ToUtf8(path));
    if (!db) return false;
    PrepareConnection(db.get());
    std::optional<Texts> fields = ReadFields(db.get());
    if (!fields) return false;
    Database& database = s.open[alias];
    database.db = std::move(db);
    database.fields = std::move(*fields);
    database.current = NextRecord(database, std::nullopt);
    s.current = &database;
    return true;
}

bool SelectPasswordDatabase(const Text& alias) {
    Store& s = store();
    const auto open = s.open.find(alias);
    s.current = open == s.open.end() ? nullptr : &open->second;
    return s.current != nullptr;
}

void ClosePasswordDatabase() {
    Store& s = store();
    for (auto it = s.open.begin(); it != s.open.end(); ++it) {
        if (&it->second != s.current) continue;
        s.open.erase(it);
        break;
    }
    s.current = nullptr;
}

void CloseAllPasswordDatabases() {
    Store& s = store();
    s.current = nullptr;
    s.open.clear();
}

int CountPasswordRecords() {
    Database* database = store().current;
    if (!database) return 0;
    const Statement statement =
        Prepare(database->db.get(), "SELECT count(*) FROM " + QuoteName(kTable));
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return 0;
    return sqlite3_column_int(statement.get(), 0);
}

bool HasPasswordField(const Text& field) {
    const Database* database = store().current;
    return database && IsField(*database, field);
}

bool GotoFirstPasswordRecord() {
    Database* database = store().current;
    if (!database) return false;
    database->current = NextRecord(*database, std::nullopt);
    return database->current.has_value();
}

bool SkipPasswordRecords(int count) {
    Database* database = store().current;
    if (!database) return false;
    for (int i = 0; i < count && database->current; ++i)
        database->current = NextRecord(*database, database->current);
    return database->current.has_value();
}

bool FindPasswordRecord(const std::function<bool()>& condition) {
    Database* database = store().current;
    if (!database) return false;
    while (database->current) {
        if (condition()) return true;
        // The condition may have closed or switched databases.
        database = store().current;
        if (!database) return false;
        database->current = NextRecord(*database, database->current);
    }
    return false;
}

std::optional<Text> ReadPasswordField(const Text& field) {
    Database* database = store().current;
    if (!database || !database->current || !IsField(*database, field)) return std::nullopt;
    const Statement statement =
        Prepare(database->db.get(), "SELECT " + QuoteName(ToUtf8(field)) + " FROM " +
                                        QuoteName(kTable) + " WHERE rowid = ?1");
    if (!statement) return std::nullopt;
    sqlite3_bind_int64(statement.get(), 1, *database->current);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
    if (sqlite3_column_type(statement.get(), 0) != SQLITE_TEXT) return std::nullopt;
    return ColumnText(statement.get(), 0);
}

bool WritePasswordField(const Text& field, const Text& value) {
    Database* database = store().current;
    if (!database || !database->current || !IsField(*database, field)) return false;
    const Statement statement =
        Prepare(database->db.get(), "UPDATE " + QuoteName(kTable) + " SET " +
                                        QuoteName(ToUtf8(field)) + " = ?1 WHERE rowid = ?2");
    if (!statement) return false;
    const std::string utf8 = ToUtf8(value);
    sqlite3_bind_text(statement.get(), 1, utf8.data(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement.get(), 2, *database->current);
    return sqlite3_step(statement.get()) == SQLITE_DONE && sqlite3_changes(database->db.get()) == 1;
}

bool CreatePasswordDatabase(const Text& path, const Texts& fields,
                            const std::vector<Texts>& records) {
    if (fields.empty()) return false;
    const std::string target = ToUtf8(path);
    if (::access(target.c_str(), F_OK) == 0) return false;
    // Built aside and linked into place, so a reader never sees half a file and an existing
    // file is never replaced, even one that appears meanwhile.
    static std::atomic<int> serial = 0;
    const std::string building =
        target + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    ::unlink(building.c_str());
    bool built = false;
    {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(building.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const Connection db(raw);
        if (rc == SQLITE_OK && PrepareConnection(db.get())) {
            std::string create = "CREATE TABLE " + QuoteName(kTable) + " (";
            std::string insert = "INSERT INTO " + QuoteName(kTable) + " VALUES (";
            for (std::size_t i = 0; i < fields.size(); ++i) {
                create += (i ? ", " : "") + QuoteName(ToUtf8(fields[i])) + " TEXT";
                insert += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            built = Execute(db.get(), "BEGIN IMMEDIATE") && Execute(db.get(), create + ")");
            const Statement statement = built ? Prepare(db.get(), insert + ")") : nullptr;
            built = built && statement;
            for (const Texts& record : records) {
                if (!built) break;
                if (record.size() != fields.size()) {
                    built = false;
                    break;
                }
                sqlite3_reset(statement.get());
                for (std::size_t i = 0; i < record.size(); ++i) {
                    const std::string value = ToUtf8(record[i]);
                    sqlite3_bind_text(statement.get(), static_cast<int>(i + 1), value.data(),
                                      static_cast<int>(value.size()), SQLITE_TRANSIENT);
                }
                built = sqlite3_step(statement.get()) == SQLITE_DONE;
            }
            built = built && Execute(db.get(), "COMMIT");
        }
    }
    built = built && ::link(building.c_str(), target.c_str()) == 0;
    ::unlink(building.c_str());
    return built;
}
