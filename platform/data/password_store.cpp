/*
 * Keeps a registry of open record databases by alias and walks one of them record by record,
 * reading and writing one field at a time through SQLite. The registry is one static Store whose
 * current pointer addresses an entry of its map. A map entry keeps its address until it is erased,
 * so every erase here either clears current first or removes only the entry current points to.
 * Each Database remembers only its current rowid, and every step, read and write asks the file
 * afresh by that rowid.
 */
#include "platform/data/password_store.h"

#include <sqlite3.h>

#include <cstdint>
#include <map>

#include "platform/data/condition.h"
#include "platform/data/sqlite_handles.h"
#include "platform/text/encoding.h"

using namespace data_detail;

namespace {

// Each database file holds its records in this one table, in rowid order.
const Text kTable = "records";

// A second opener waits a little for the lock instead of failing at once.
constexpr int kBusyTimeoutMs = 2000;

// A NULL column gives a null pointer and so the empty Text. The size is asked after the text, once
// the value has its UTF-8 form, and bounds the copy so that a zero byte inside the value is kept.
Text ColumnText(sqlite3_stmt* statement, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return bytes ? Utf8BytesToText(std::string_view(bytes, static_cast<std::size_t>(size)))
                 : Text{};
}

struct Database {
    Connection db;
    // Column names in table order, as the file stores them; IsField compares against them byte for
    // byte.
    Texts fields;
    // The current record's rowid; none past the last record.
    std::optional<std::int64_t> current;
};

struct Store {
    std::map<Text, Database> open;
    // Points into open or is null; it is cleared before any erase that could remove its entry.
    Database* current = nullptr;
};

Store& store() {
    static Store instance;
    return instance;
}

// The rowid of the first record after `after` (the first record without one).
std::optional<std::int64_t> NextRecord(Database& database, std::optional<std::int64_t> after) {
    // One rowid at a time in rowid order, so records deleted by others between steps are skipped;
    // any failure reads as past the last record.
    const std::string sql = "SELECT rowid FROM " + QuoteIdentifier(kTable) +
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

std::optional<Texts> ReadFields(sqlite3* db) {
    const Statement statement =
        Prepare(db, "SELECT name FROM pragma_table_info(" + QuoteIdentifier(kTable) + ")");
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
    // Cleared first so that a failure below leaves no database current and no pointer into an
    // entry about to be erased.
    s.current = nullptr;
    // The old entry of a reopened alias is gone even when the new file then fails to open.
    if (const auto open = s.open.find(alias); open != s.open.end()) s.open.erase(open);
    // READWRITE alone never creates the file, and falls back to read-only on a protected one.
    Connection db = OpenDatabase(TextToUtf8Bytes(path), SQLITE_OPEN_READWRITE);
    if (!db || !Configure(db.get(), kBusyTimeoutMs)) return false;
    std::optional<Texts> fields = ReadFields(db.get());
    if (!fields) return false;
    // The entry is made only after every check has passed, so a failed open adds no alias.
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
    // The chosen database keeps the current record it had.
    s.current = open == s.open.end() ? nullptr : &open->second;
    return s.current != nullptr;
}

void ClosePasswordDatabase() {
    Store& s = store();
    // current holds an address, not an alias, so the entry is found by comparing addresses; with
    // none current nothing is erased.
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
        Prepare(database->db.get(), "SELECT count(*) FROM " + QuoteIdentifier(kTable));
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
    // One query per step, stopping once past the last record. Example: with three records and the
    // first current, a count of 5 moves to the second, the third, then past the last, and returns
    // false.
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
        // The search goes on from the current record of whichever database is current now.
        database->current = NextRecord(*database, database->current);
    }
    return false;
}

std::optional<Text> ReadPasswordField(const Text& field) {
    Database* database = store().current;
    if (!database || !database->current || !IsField(*database, field)) return std::nullopt;
    const Statement statement =
        Prepare(database->db.get(), "SELECT " + QuoteIdentifier(field) + " FROM " +
                                        QuoteIdentifier(kTable) + " WHERE rowid = ?1");
    if (!statement) return std::nullopt;
    sqlite3_bind_int64(statement.get(), 1, *database->current);
    // A record deleted since it became current has no row here.
    if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
    // NULL, numbers and BLOBs are refused rather than turned into text.
    if (sqlite3_column_type(statement.get(), 0) != SQLITE_TEXT) return std::nullopt;
    return ColumnText(statement.get(), 0);
}

bool WritePasswordField(const Text& field, const Text& value) {
    Database* database = store().current;
    if (!database || !database->current || !IsField(*database, field)) return false;
    const Statement statement =
        Prepare(database->db.get(), "UPDATE " + QuoteIdentifier(kTable) + " SET " +
                                        QuoteIdentifier(field) + " = ?1 WHERE rowid = ?2");
    if (!statement) return false;
    const std::string utf8 = TextToUtf8Bytes(value);
    sqlite3_bind_text(statement.get(), 1, utf8.data(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement.get(), 2, *database->current);
    // With no transaction open the statement commits on its own; a change count other than one, as
    // for a record deleted meanwhile, is a failure.
    return sqlite3_step(statement.get()) == SQLITE_DONE && sqlite3_changes(database->db.get()) == 1;
}

bool CreatePasswordDatabase(const Text& path, const Texts& fields,
                            const std::vector<Texts>& records) {
    // A table needs at least one column, so no fields means no file.
    if (fields.empty()) return false;
    return BuildNewDatabaseFile(TextToUtf8Bytes(path), [&](sqlite3* db) {
        std::string create = "CREATE TABLE " + QuoteIdentifier(kTable) + " (";
        std::string insert = "INSERT INTO " + QuoteIdentifier(kTable) + " VALUES (";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            create += (i ? ", " : "") + QuoteIdentifier(fields[i]) + " TEXT";
            insert += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        if (!Execute(db, create + ")")) return false;
        const Statement statement = Prepare(db, insert + ")");
        if (!statement) return false;
        for (const Texts& record : records) {
            // A record of the wrong length fails the whole build.
            if (record.size() != fields.size()) return false;
            // Reset before each record so the statement can run again; each bind then replaces the
            // previous record's value.
            sqlite3_reset(statement.get());
            for (std::size_t i = 0; i < record.size(); ++i) {
                const std::string value = TextToUtf8Bytes(record[i]);
                sqlite3_bind_text(statement.get(), static_cast<int>(i + 1), value.data(),
                                  static_cast<int>(value.size()), SQLITE_TRANSIENT);
            }
            // Rows inserted without a rowid take ascending ones, so rowid order is the given
            // record order.
            if (sqlite3_step(statement.get()) != SQLITE_DONE) return false;
        }
        return true;
    });
}
