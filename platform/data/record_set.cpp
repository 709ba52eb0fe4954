#include "platform/data/record_set.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <system_error>

#include "platform/data/condition.h"
#include "platform/data/exact_like.h"
#include "platform/data/rows.h"
#include "platform/data/search_index.h"
#include "platform/data/split_read.h"
#include "platform/data/sqlite_handles.h"
#include "platform/text/encoding.h"

namespace {

int g_busyTimeoutMs = 5000;
bool g_forceReadOnly = false;

// Why the database refused, in the program's words: its own are English and mean nothing to a
// user.
Text RefusalOf(sqlite3* db) {
    if (!db) return "没有连接数据库";
    switch (sqlite3_errcode(db) & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "数据库文件正被其他程序使用";
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return "数据库文件不允许写入";
        case SQLITE_IOERR:
            return "读写数据库文件出错";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "数据库文件已损坏";
        case SQLITE_FULL:
            return "磁盘空间不足";
        case SQLITE_CANTOPEN:
            return "无法打开数据库文件";
        case SQLITE_NOMEM:
            return "内存不足";
        case SQLITE_TOOBIG:
            return "数据太大";
        default:
            return "数据库无法完成这次操作（代码 " + std::to_string(sqlite3_extended_errcode(db)) +
                   "）";
    }
}

// Equality of two field names without a call per comparison: a large list compares its field
// names several times a cell.
bool SameName(const Text& a, const Text& b) {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return false;
    }
    for (; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Whether the last failure was another connection's lock, which passes, rather than a fault of
// the file.
bool LockedOut(sqlite3* db) {
    const int code = db ? sqlite3_errcode(db) & 0xFF : SQLITE_OK;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

}  // namespace

namespace data_detail {

// How many rows the search index may name before a scan of the whole table costs less. Each row
// it names is looked up on its own, at about ten times the cost of a row that a scan reads in
// order, and a large table's scan is spread over several connections.
std::int64_t RowsWorthLookingUp(sqlite3* db, const Text& table) {
    constexpr std::int64_t kFewest = 1000;
    const std::string quoted = QuoteIdentifier(table);
    const Statement bounds = Prepare(db, "SELECT (SELECT min(rowid) FROM " + quoted +
                                             "), (SELECT max(rowid) FROM " + quoted + ")");
    if (!bounds || sqlite3_step(bounds.get()) != SQLITE_ROW) return kFewest;
    const __int128 span = static_cast<__int128>(sqlite3_column_int64(bounds.get(), 1)) -
                          sqlite3_column_int64(bounds.get(), 0) + 1;
    const auto rows = static_cast<std::int64_t>(
        std::min<__int128>(span, std::numeric_limits<std::int64_t>::max()));
    return std::max(kFewest, rows / 5 * 2 / ScanConnections(rows));
}

struct ConnectionState {
    Connection db;
    Text path;
    bool readOnly = false;
    std::map<Text, Texts> columns;           // of each table, as first asked
    std::map<Text, SearchIndexSpec> search;  // of each table whose search index is in step
    // Whether the indexes serve each lookup of exact patterns, by its query; forgotten whenever
    // a table's columns are asked afresh, as after a connect.
    std::map<std::string, bool> lookupsServed;
    // The rows of the last open, found again by the same open while the file is unchanged: a
    // modify opens the record its selection has just read. One at most, as a large ledger's rows
    // cost as much as its list.
    struct Cached {
        std::string query;
        std::vector<std::string> values;
        std::int64_t version = -1;
        std::int64_t changes = -1;
        std::shared_ptr<const Rows> rows;
    };
    std::optional<Cached> cache;
    SplitReaders readers;

    // Null with the reason in error, and missing set when the file has no such table.
    const Texts* Columns(const Text& table, Text* error, bool* missing = nullptr) {
        if (missing) *missing = false;
        const auto found = columns.find(table);
        if (found != columns.end()) return &found->second;
        lookupsServed.clear();
        Statement info = Prepare(db.get(), "PRAGMA table_info(" + QuoteIdentifier(table) + ")");
        if (!info) {
            *error = RefusalOf(db.get());
            return nullptr;
        }
        Texts names;
        int rc;
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
            names.push_back(Utf8BytesToText(name ? name : ""));
        }
        if (rc != SQLITE_DONE) {
            *error = RefusalOf(db.get());
            return nullptr;
        }
        if (names.empty()) {
            if (missing) *missing = true;
            *error = "缺少表 " + table;
            return nullptr;
        }
        return &columns.emplace(table, std::move(names)).first->second;
    }

    // The plan is asked once: it costs as much as the read of a few records.
    bool IndexesServe(const ExactLikeLookup& lookup) {
        const auto known = lookupsServed.find(lookup.rowids);
        if (known != lookupsServed.end()) return known->second;
        return lookupsServed[lookup.rowids] = data_detail::IndexesServe(db.get(), lookup);
    }

    std::int64_t DataVersion() {
        Statement version = Prepare(db.get(), "PRAGMA data_version");
        if (!version || sqlite3_step(version.get()) != SQLITE_ROW) return -1;
        return sqlite3_column_int64(version.get(), 0);
    }

    // Runs one write in its own transaction; a failure anywhere rolls all of it back.
    bool Transaction(const std::function<bool()>& body) {
        if (!db || readOnly) return false;
        if (!Execute(db.get(), "BEGIN IMMEDIATE")) return false;
        if (body() && Execute(db.get(), "COMMIT")) return true;
        if (!sqlite3_get_autocommit(db.get())) Execute(db.get(), "ROLLBACK");
        return false;
    }
};

struct RecordSetState {
    std::shared_ptr<ConnectionState> connection;
    bool open = false;
    Text table;
    Texts columns;
    std::shared_ptr<const Rows> rows;
    std::size_t current = 0;  // rows->count() and above: no current record
    bool appended = false;    // the current record is new, its values all in edits
    std::int64_t appendedRowid = 0;
    std::vector<std::optional<std::string>> edits;  // values written to the current record
    bool dirty = false;
    Text lastError;
    bool locked = false;  // the last failure was another connection's lock
    mutable std::size_t lastColumn = 0;

    void Reset() {
        open = false;
        rows.reset();
        columns.clear();
        current = 0;
        appended = false;
        appendedRowid = 0;
        edits.clear();
        dirty = false;
    }

    bool HasCurrent() const { return open && (appended || (rows && current < rows->count())); }

    std::optional<std::size_t> ColumnOf(const Text& field) const {
        // Readers take a record's fields in order, so the last one found and the one after it
        // are tried first.
        for (const std::size_t guess : {lastColumn, lastColumn + 1}) {
            if (guess < columns.size() && SameName(columns[guess], field)) {
                return lastColumn = guess;
            }
        }
        const auto found = std::find(columns.begin(), columns.end(), field);
        if (found == columns.end()) return std::nullopt;
        return lastColumn = static_cast<std::size_t>(found - columns.begin());
    }

    // The current record's value of a column: in the rows, or made in written for a value
    // written since the open. exact tells whether it is the stored value exactly; what the
    // program wrote reads back, only stored bytes may not.
    std::string_view Value(std::size_t column, Text& written, bool* exact) const {
        *exact = true;
        if (column < edits.size() && edits[column]) {
            written = Utf8BytesToText(*edits[column]);
            return written;
        }
        if (appended) return {};
        return rows->Cell(current, column, exact);
    }

    bool Open(const Text& tableName, const Text* condition) {
        Reset();
        lastError.clear();
        locked = false;
        if (!connection || !connection->db) {
            lastError = RefusalOf(nullptr);
            return false;
        }
        sqlite3* db = connection->db.get();
        const Texts* names = connection->Columns(tableName, &lastError);
        if (!names) {
            locked = LockedOut(db);
            return false;
        }
        std::string columnList;
        for (const Text& name : *names) columnList += ", " + QuoteIdentifier(name);
        const std::string select =
            "SELECT rowid" + columnList + " FROM " + QuoteIdentifier(tableName);
        std::optional<TranslatedCondition> where;
        if (condition) {
            where = TranslateCondition(*condition, *names);
            if (!where) {
                // Outside the grammar: an open set that selects nothing.
                table = tableName;
                columns = *names;
                rows = std::make_shared<Rows>();
                open = true;
                return true;
            }
        }
        const std::int64_t version = connection->DataVersion();
        const std::int64_t changes = sqlite3_total_changes64(db);
        std::optional<ConnectionState::Cached>& cache = connection->cache;
        const bool current =
            cache && cache->version == version && cache->changes == changes && version >= 0;
        // A condition that only a BLOB value can fail selects the whole table while it holds no
        // BLOB. It is read as the table alone, whose rows the cache may hold from an open without
        // a condition (a search typed as "%..." begins with one), and where such an open then
        // finds them.
        const bool wholeTableFirst = where && where->everyRecordButBlobs &&
                                     !(current && cache->query == select && cache->rows->anyBlob);
        const TranslatedCondition* applied = wholeTableFirst || !where ? nullptr : &*where;
        // The query as the cache knows it, whichever way it is read.
        std::string sql = WithCondition(select, applied ? applied->sql : std::string());
        std::vector<std::string> values = applied ? applied->values : std::vector<std::string>();
        if (current && cache->query == sql && cache->values == values) {
            rows = cache->rows;
        } else {
            // The old rows go before the new ones are read, so that two large reads never
            // live at once; a large read's while the next is under way, but long before that
            // holds much.
            if (cache) Release(std::move(cache->rows));
            cache.reset();
            auto fresh = std::make_shared<Rows>();
            bool read = Read(tableName, select, columnList, applied, fresh.get());
            if (read && wholeTableFirst && fresh->anyBlob) {
                // A BLOB value keeps its record out: the condition itself is read.
                sql = WithCondition(select, where->sql);
                values = where->values;
                *fresh = Rows();
                read = Read(tableName, select, columnList, &*where, fresh.get());
            }
            if (!read) {
                lastError = RefusalOf(db);
                locked = LockedOut(db);
                return false;
            }
            rows = fresh;
            cache = ConnectionState::Cached{sql, values, version, changes, rows};
        }
        table = tableName;
        columns = *names;
        open = true;
        return true;
    }

    // Reads the records of tableName that where selects, or all without it; select asks for the
    // rowid and then columnList. Patterns without wildcards are looked up as equal values, a
    // search index reads the records where it names few, and a large table is read in parts
    // where the query scans it.
    bool Read(const Text& tableName, const std::string& select, const std::string& columnList,
              const TranslatedCondition* where, Rows* out) {
        sqlite3* db = connection->db.get();
        const std::string whereSql = where ? where->sql : std::string();
        const std::vector<std::string> values = where ? where->values : std::vector<std::string>();
        const std::optional<ExactLikeLookup> lookup =
            where ? ExactLikeLookupFor(*where, tableName,
                                       sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))
                  : std::nullopt;
        if (lookup && connection->IndexesServe(*lookup)) {
            if (ReadNarrowed(tableName, columnList, lookup->from, lookup->values, *where, out)) {
                return true;
            }
            // Whatever else failed, the reads below meet it again and report it.
            if (LockedOut(db)) return false;
            *out = Rows();
        }
        const auto index = connection->search.find(tableName);
        const std::optional<SearchFilter> filter =
            where && index != connection->search.end()
                ? SearchFilterFor(*where, tableName, index->second)
                : std::nullopt;
        if (filter &&
            NamesFewerRows(db, index->second, filter->match, RowsWorthLookingUp(db, tableName))) {
            if (ReadNarrowed(tableName, columnList, filter->from, {filter->match}, *where, out)) {
                return true;
            }
            // A damaged search index only costs the speed it brought.
            if (LockedOut(db)) return false;
            *out = Rows();
        }
        const SplitRead split =
            ReadInParts(db, connection->readers, tableName, select, whereSql, values, out);
        if (split != SplitRead::NotSplit) return split == SplitRead::Read;
        return ReadQuery(WithCondition(select, whereSql), values, out);
    }

    // The records of the rows that from joins to tableName, where where holds; the values of
    // from's "?" come before where's.
    bool ReadNarrowed(const Text& tableName, const std::string& columnList, const std::string& from,
                      std::vector<std::string> values, const TranslatedCondition& where,
                      Rows* out) {
        values.insert(values.end(), where.values.begin(), where.values.end());
        return ReadQuery("SELECT " + QuoteIdentifier(tableName) + ".rowid" + columnList + " FROM " +
                             from + " WHERE " + where.sql,
                         values, out);
    }

    bool ReadQuery(const std::string& sql, const std::vector<std::string>& values, Rows* out) {
        const Statement select = Prepare(connection->db.get(), sql);
        if (!select) return false;
        BindTexts(select.get(), values);
        if (ReadRows(select.get(), out) != SQLITE_DONE) return false;
        SortByRowid(out);
        return true;
    }

    bool Write(const Text& field, std::string value) {
        if (!HasCurrent()) return false;
        const std::optional<std::size_t> column = ColumnOf(field);
        if (!column) return false;
        edits.resize(columns.size());
        edits[*column] = std::move(value);
        dirty = true;
        return true;
    }

    bool Store() {
        // Only a current record gets pending changes.
        if (!dirty) return true;
        sqlite3* db = connection && connection->db ? connection->db.get() : nullptr;
        if (!db) return false;
        edits.resize(columns.size());
        std::int64_t newRowid = 0;
        const bool stored = connection->Transaction([&] {
            std::string sql;
            std::vector<std::string_view> values;
            if (appended && appendedRowid == 0) {
                sql = "INSERT INTO " + QuoteIdentifier(table) + " (";
                std::string marks;
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    sql += (c ? ", " : "") + QuoteIdentifier(columns[c]);
                    marks += c ? ", ?" : "?";
                    values.push_back(edits[c] ? std::string_view(*edits[c]) : std::string_view(""));
                }
                sql += ") VALUES (" + marks + ")";
            } else {
                sql = "UPDATE " + QuoteIdentifier(table) + " SET ";
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    if (!edits[c]) continue;
                    sql += (values.empty() ? "" : ", ") + QuoteIdentifier(columns[c]) + " = ?";
                    values.push_back(*edits[c]);
                }
                sql += " WHERE rowid = ?";
            }
            Statement statement = Prepare(db, sql);
            if (!statement) return false;
            int i = 1;
            for (const std::string_view value : values) {
                sqlite3_bind_text(statement.get(), i++, value.data(),
                                  static_cast<int>(value.size()), SQLITE_STATIC);
            }
            if (!(appended && appendedRowid == 0)) {
                sqlite3_bind_int64(statement.get(), i,
                                   appended ? appendedRowid : rows->rowids[current]);
            }
            if (sqlite3_step(statement.get()) != SQLITE_DONE) return false;
            // A record that has gone since the open is no success.
            if (sqlite3_changes(db) != 1) return false;
            newRowid = sqlite3_last_insert_rowid(db);
            return true;
        });
        if (!stored) {
            lastError = RefusalOf(db);
            return false;
        }
        // Further changes to a new record now update it.
        if (appended && appendedRowid == 0) appendedRowid = newRowid;
        dirty = false;
        return true;
    }
};

std::map<std::pair<Text, Text>, std::shared_ptr<ConnectionState>>& Connections() {
    static std::map<std::pair<Text, Text>, std::shared_ptr<ConnectionState>> connections;
    return connections;
}

std::map<std::pair<Text, Text>, std::shared_ptr<RecordSetState>>& RecordSets() {
    static std::map<std::pair<Text, Text>, std::shared_ptr<RecordSetState>> sets;
    return sets;
}

template <typename State>
std::shared_ptr<State>& Find(std::map<std::pair<Text, Text>, std::shared_ptr<State>>& registry,
                             const Text& window, const Text& unit) {
    std::shared_ptr<State>& state = registry[{window, unit}];
    if (!state) state = std::make_shared<State>();
    return state;
}

}  // namespace data_detail

using namespace data_detail;

namespace {

std::uint32_t BigEndian(const unsigned char* bytes, int n) {
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) value = (value << 8) | bytes[i];
    return value;
}

// What the file's header says is wrong with it, or nothing. The database itself only notices a
// cut-off file when it reads a missing page, which may be long after the connect.
std::optional<Text> HeaderFault(int fd, std::uintmax_t size) {
    unsigned char header[100] = {};
    std::size_t got = 0;
    while (got < sizeof header) {
        const ssize_t n = ::pread(fd, header + got, sizeof header - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Text("文件太短");
        got += static_cast<std::size_t>(n);
    }
    static const char kMagic[] = "SQLite format 3";
    if (!std::equal(kMagic, kMagic + sizeof kMagic, reinterpret_cast<const char*>(header))) {
        return Text("不是数据库文件");
    }
    std::uint32_t pageSize = BigEndian(header + 16, 2);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return Text("数据库文件头已损坏");
    if (size % pageSize != 0) return Text("数据库文件不完整");
    const std::uint32_t pages = BigEndian(header + 28, 4);
    const bool pagesValid = pages != 0 && BigEndian(header + 92, 4) == BigEndian(header + 24, 4);
    if (pagesValid && static_cast<std::uintmax_t>(pages) * pageSize > size) {
        return Text("数据库文件不完整");
    }
    return std::nullopt;
}

// Opens the file without blocking, so that a pipe or a device of that name never holds the
// program up; -1 when it cannot.
struct FileHandle {
    int fd = -1;
    explicit FileHandle(const std::string& utf8Path)
        : fd(::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

// What keeps the file at path from being handed to the database: its kind, looked up first, and
// its size. Its header is judged only once the database has opened it (HeaderFaultAfterOpen).
std::optional<ConnectResult> FileFault(const std::string& utf8Path) {
    struct stat info {};
    if (::stat(utf8Path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ConnectResult{ConnectStatus::Missing, {}};
        return ConnectResult{ConnectStatus::Unreadable, {}};
    }
    if (S_ISDIR(info.st_mode)) return ConnectResult{ConnectStatus::NotFile, "是一个文件夹"};
    if (!S_ISREG(info.st_mode)) {
        return ConnectResult{ConnectStatus::NotFile, "是管道、设备等特殊文件"};
    }
    const FileHandle file(utf8Path);
    if (file.fd < 0) return ConnectResult{ConnectStatus::Unreadable, {}};
    // Looked up again on what was opened: the name may have changed hands meanwhile.
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return ConnectResult{ConnectStatus::NotFile, "是管道、设备等特殊文件"};
    }
    if (info.st_size == 0) return ConnectResult{ConnectStatus::Empty, {}};
    return std::nullopt;
}

// The header's verdict on the file as it stands now.
std::optional<Text> HeaderFaultNow(const std::string& utf8Path) {
    const FileHandle file(utf8Path);
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0) return std::nullopt;
    return HeaderFault(file.fd, static_cast<std::uintmax_t>(info.st_size));
}

// Judges the file once the database has read it. A save cut off by a crash can leave a header
// that counts pages the file does not have yet, with the journal that undoes it beside the file:
// the first read rolls that journal back, so the header is read only after it, and inside the
// same read transaction, so that no writer changes the file in between.
std::optional<ConnectResult> HeaderFaultAfterOpen(sqlite3* db, const std::string& utf8Path) {
    if (!Execute(db, "BEGIN")) return ConnectResult{ConnectStatus::NotDatabase, RefusalOf(db)};
    bool readable = false;
    {
        const Statement read = Prepare(db, "SELECT count(*) FROM sqlite_master");
        readable = read && sqlite3_step(read.get()) == SQLITE_ROW;
    }
    std::optional<ConnectResult> fault;
    if (!readable) {
        // The header names what is wrong better than the database does, where it can.
        const std::optional<Text> header = HeaderFaultNow(utf8Path);
        fault = ConnectResult{LockedOut(db) ? ConnectStatus::Locked : ConnectStatus::NotDatabase,
                              header && !LockedOut(db) ? *header : RefusalOf(db)};
    } else if (const std::optional<Text> header = HeaderFaultNow(utf8Path)) {
        fault = ConnectResult{ConnectStatus::NotDatabase, *header};
    }
    Execute(db, "ROLLBACK");
    return fault;
}

std::string CreateIndexSql(const Text& table, const IndexSpec& index) {
    return "CREATE INDEX IF NOT EXISTS " + QuoteIdentifier(index.name) + " ON " +
           QuoteIdentifier(table) + " (" + QuoteIdentifier(index.field) +
           (index.ignoreCase ? " COLLATE NOCASE)" : ")");
}

std::string CreateTableSql(const TableSpec& table) {
    std::string sql = "CREATE TABLE " + QuoteIdentifier(table.name) + " (";
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        sql += (i ? ", " : "") + QuoteIdentifier(table.fields[i].name) + " TEXT";
    }
    return sql + ")";
}

// True when the file lacks one of the tables' indexes, or cannot say. Looked up first because
// adding one takes the write lock, which waits out another connection's transaction.
bool LacksIndex(sqlite3* db, const std::vector<TableSpec>& tables) {
    // Index names match without ASCII case, as the database matches them.
    const Statement find = Prepare(
        db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 COLLATE NOCASE");
    if (!find) return true;
    for (const TableSpec& table : tables) {
        for (const IndexSpec& index : table.indexes) {
            const std::string name = TextToUtf8Bytes(index.name);
            sqlite3_reset(find.get());
            sqlite3_bind_text(find.get(), 1, name.data(), static_cast<int>(name.size()),
                              SQLITE_TRANSIENT);
            if (sqlite3_step(find.get()) != SQLITE_ROW) return true;
        }
    }
    return false;
}

// Makes the table's search index usable on the connection: made from the rows where the file
// lacks it or holds it out of step. Where SQLite has no means for it, its triggers go, which
// would refuse every write.
void AddSearchIndex(ConnectionState& state, const TableSpec& table) {
    sqlite3* db = state.db.get();
    if (!TextSearchAvailable()) {
        if (!state.readOnly && HasSearchTriggers(db, table.search)) {
            state.Transaction([&] { return DropSearchTriggers(db, table.search); });
        }
        return;
    }
    const bool inStep = SearchIndexInStep(db, table.name, table.search) ||
                        (!state.readOnly && state.Transaction([&] {
                            return BuildSearchIndex(db, table.name, table.search);
                        }));
    if (inStep) state.search[table.name] = table.search;
}

}  // namespace

ConnectResult ConnectAccessDatabase(const Text& window, const Text& connection, const Text& path,
                                    const Text&, const std::vector<TableSpec>& expected) {
    std::shared_ptr<ConnectionState>& state = Find(Connections(), window, connection);
    // Sets bound to the unit keep their state object; only what it holds changes.
    state->db.reset();
    state->columns.clear();
    state->search.clear();
    state->cache.reset();
    state->readers.Reset({});
    state->path = path;
    state->readOnly = false;

    ConnectResult result;
    const std::string utf8Path = TextToUtf8Bytes(path);
    if (std::optional<ConnectResult> fault = FileFault(utf8Path)) return *fault;
    // Without CREATE the file is never made; READWRITE falls back to read-only on a protected one.
    Connection db =
        OpenDatabase(utf8Path, g_forceReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (!db || !Configure(db.get(), g_busyTimeoutMs)) {
        result.status = LockedOut(db.get()) ? ConnectStatus::Locked : ConnectStatus::NotDatabase;
        result.detail = RefusalOf(db.get());
        return result;
    }
    if (std::optional<ConnectResult> fault = HeaderFaultAfterOpen(db.get(), utf8Path)) {
        return *fault;
    }
    const bool readOnly = sqlite3_db_readonly(db.get(), "main") == 1;
    state->db = std::move(db);
    state->readers.Reset(utf8Path);
    state->readOnly = readOnly;
    for (const TableSpec& table : expected) {
        Text why;
        bool missing = false;
        const Texts* names = state->Columns(table.name, &why, &missing);
        if (!names) {
            result.status = missing                      ? ConnectStatus::WrongTable
                            : LockedOut(state->db.get()) ? ConnectStatus::Locked
                                                         : ConnectStatus::NotDatabase;
            result.detail = missing ? "缺少表 " + table.name : why;
            state->db.reset();
            return result;
        }
        for (const FieldSpec& field : table.fields) {
            if (std::find(names->begin(), names->end(), field.name) == names->end()) {
                result.status = ConnectStatus::WrongTable;
                result.detail = "表 " + table.name + " 缺少字段 " + field.name;
                state->db.reset();
                return result;
            }
        }
    }
    // Indexes keep lookups from scanning the table; a file that takes none is still read.
    if (!readOnly && LacksIndex(state->db.get(), expected)) {
        state->Transaction([&] {
            for (const TableSpec& table : expected) {
                for (const IndexSpec& index : table.indexes) {
                    if (!Execute(state->db.get(), CreateIndexSql(table.name, index))) return false;
                }
            }
            return true;
        });
    }
    for (const TableSpec& table : expected) {
        if (!table.search.name.empty()) AddSearchIndex(*state, table);
    }
    result.status = ConnectStatus::Connected;
    return result;
}

void BindRecordSet(const Text& window, const Text& recordSet, const Text& connection) {
    std::shared_ptr<RecordSetState>& set = Find(RecordSets(), window, recordSet);
    set->Reset();
    set->connection = Find(Connections(), window, connection);
}

bool CreateDatabaseFile(const Text& path, const std::vector<TableSpec>& tables) {
    return BuildNewDatabaseFile(TextToUtf8Bytes(path), [&](sqlite3* db) {
        for (const TableSpec& table : tables) {
            if (!Execute(db, CreateTableSql(table))) return false;
            for (const IndexSpec& index : table.indexes) {
                if (!Execute(db, CreateIndexSql(table.name, index))) return false;
            }
            if (!table.search.name.empty() && TextSearchAvailable() &&
                !BuildSearchIndex(db, table.name, table.search)) {
                return false;
            }
        }
        return true;
    });
}

RecordSet::RecordSet(const Text& window, const Text& unit)
    : m_state(Find(RecordSets(), window, unit)) {}

bool RecordSet::OpenTable(const Text& table) { return m_state->Open(table, nullptr); }

bool RecordSet::OpenTableWhere(const Text& table, const Text& condition) {
    return m_state->Open(table, &condition);
}

Text RecordSet::LastError() const { return m_state->lastError; }

bool RecordSet::FileLocked() const { return m_state->locked; }

Text RecordSet::FilePath() const {
    return m_state->connection ? m_state->connection->path : Text();
}

bool RecordSet::IsOpen() const { return m_state->open; }

int RecordSet::GetRecordCount() const {
    if (!m_state->open) return 0;
    return static_cast<int>(std::min<std::size_t>(
        m_state->rows->count() + (m_state->appended ? 1 : 0), std::numeric_limits<int>::max()));
}

void RecordSet::MoveFirstRecord() {
    if (!m_state->open) return;
    m_state->appended = false;
    m_state->edits.clear();
    m_state->dirty = false;
    m_state->current = 0;
}

void RecordSet::MoveNextRecord() {
    if (!m_state->open) return;
    if (m_state->appended) {
        m_state->appended = false;
        m_state->current = m_state->rows->count();
    } else if (m_state->current < m_state->rows->count()) {
        ++m_state->current;
    }
    m_state->edits.clear();
    m_state->dirty = false;
}

bool RecordSet::ReadTextField(const Text& field, Text& value) const {
    if (!m_state->HasCurrent()) return false;
    const std::optional<std::size_t> column = m_state->ColumnOf(field);
    if (!column) return false;
    Text written;
    bool exact;
    const std::string_view text = m_state->Value(*column, written, &exact);
    value.assign(text.data(), text.size());
    return exact;
}

void RecordSet::ReadDateField(const Text& field, DateTime& value) const {
    if (!m_state->HasCurrent()) return;
    const std::optional<std::size_t> column = m_state->ColumnOf(field);
    if (!column) return;
    Text written;
    bool exact;
    value = ToDateTime(m_state->Value(*column, written, &exact));
}

void RecordSet::AppendRecord() {
    if (!m_state->open) return;
    m_state->appended = true;
    m_state->appendedRowid = 0;
    m_state->edits.assign(m_state->columns.size(), std::string());
    m_state->dirty = true;
}

bool RecordSet::WriteTextField(const Text& field, const Text& value) {
    return m_state->Write(field, TextToUtf8Bytes(value));
}

bool RecordSet::WriteDateField(const Text& field, const DateTime& value) {
    return m_state->Write(field, TextToUtf8Bytes(ToText(value)));
}

bool RecordSet::StoreRecord() { return m_state->Store(); }

bool RecordSet::DeleteCurrentRecord() {
    RecordSetState& s = *m_state;
    if (!s.HasCurrent() || !s.connection) return false;
    const std::int64_t rowid = s.appended ? s.appendedRowid : s.rows->rowids[s.current];
    if (rowid == 0) return false;
    sqlite3* db = s.connection->db.get();
    const bool deleted = s.connection->Transaction([&] {
        Statement statement =
            Prepare(db, "DELETE FROM " + QuoteIdentifier(s.table) + " WHERE rowid = ?");
        if (!statement) return false;
        sqlite3_bind_int64(statement.get(), 1, rowid);
        return sqlite3_step(statement.get()) == SQLITE_DONE && sqlite3_changes(db) == 1;
    });
    if (!deleted) {
        s.lastError = RefusalOf(db);
        return false;
    }
    // The deleted record has no values left to store.
    s.edits.clear();
    s.dirty = false;
    return true;
}

void RecordSet::CloseRecordSet() { m_state->Reset(); }

namespace record_set_testing {
void SetBusyTimeoutMs(int ms) { g_busyTimeoutMs = ms; }
void ForceReadOnly(bool readOnly) { g_forceReadOnly = readOnly; }
void ForceNoSearchIndex(bool none) { ForceTextSearchUnavailable(none); }
}  // namespace record_set_testing
