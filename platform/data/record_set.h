#pragma once
// Database connections and record sets: units of a window that the runtime keeps by window and
// unit name. A connection holds one SQLite file; a record set bound to it opens one table, whole
// or under a condition text (platform/data/condition.h), and works on its current record.
//
// An open reads its rows at once, so the count is exact and the rows are one snapshot; reading
// them holds no lock. Writes go to the current record and reach the file only at StoreRecord, in
// one transaction. Window thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/text/text.h"
#include "platform/text/values.h"

// What a caller expects of a table: its fields in order, and the indexes it wants kept.
struct FieldSpec {
    Text name;
};
struct IndexSpec {
    Text name;
    Text field;
    bool ignoreCase = false;  // an index in ASCII-case-insensitive order, which serves "like"
};
// An index of the three-character pieces of text fields, which serves "like" patterns that start
// with a wildcard. The file's own triggers keep it in step with every writer. A SQLite without
// the means for it scans instead.
struct SearchIndexSpec {
    Text name;  // none when empty
    Texts fields;
};
struct TableSpec {
    Text name;
    std::vector<FieldSpec> fields;
    std::vector<IndexSpec> indexes;
    SearchIndexSpec search = {};
};

enum class ConnectStatus {
    Connected,
    Missing,      // no such file
    NotFile,      // a folder, a pipe or a device of that name
    Unreadable,   // a file that cannot be opened for reading
    Empty,        // a file of zero bytes
    NotDatabase,  // not a database, or a damaged or truncated one
    Locked,       // another connection holds it locked; it may be tried again later
    WrongTable,   // an expected table is missing or lacks fields
};
struct ConnectResult {
    ConnectStatus status = ConnectStatus::Missing;
    Text detail;  // what is wrong, or the missing table or field, in the program's words
};

// Connects the connection unit to an existing file; it never creates or changes a file that is
// missing or not as expected, and never waits on a pipe or a device of that name. Each expected
// table must exist with its fields; indexes it lacks are added in one transaction, and a search
// index it lacks (or holds out of step) is made from its rows in another; neither on a read-only
// file. The password is not used. A failed connect leaves the unit without a file.
ConnectResult ConnectAccessDatabase(const Text& window, const Text& connection, const Text& path,
                                    const Text& password = {},
                                    const std::vector<TableSpec>& expected = {});
// Binds the record-set unit to the connection unit; the set starts closed.
void BindRecordSet(const Text& window, const Text& recordSet, const Text& connection);
// Makes a new database file with the tables and their indexes; false when path exists or the
// file cannot be made. A file at path, even one that appears meanwhile, is never changed or
// removed, and a failure leaves nothing behind.
bool CreateDatabaseFile(const Text& path, const std::vector<TableSpec>& tables);

namespace data_detail {
struct RecordSetState;
}

// A handle on a record-set unit. A set never bound acts as a closed set on no file: opens fail.
class RecordSet {
public:
    RecordSet(const Text& window, const Text& unit);

    // Both replace what the set held and drop changes not stored. False when the open failed;
    // the set is then empty and closed. An empty condition, or one outside the grammar, selects
    // nothing (and is no failure).
    bool OpenTable(const Text& table);
    bool OpenTableWhere(const Text& table, const Text& condition);
    // Why the last open or write failed, in the program's words, and the file's path.
    Text LastError() const;
    Text FilePath() const;
    // Whether the last failed open met the file locked by another connection.
    bool FileLocked() const;

    bool IsOpen() const;
    int GetRecordCount() const;
    void MoveFirstRecord();
    void MoveNextRecord();  // past the last record there is no current record; harmless
    // A field without a value reads as the empty text; with no current record, or a field the
    // table lacks, the variable is left as it was. A date that does not read as one gives the
    // zero date-time.
    // The text read tells whether it is the stored value exactly: false when that does not read
    // back as itself (a BLOB, a zero byte inside, bytes that are not UTF-8), so that no condition
    // built from what was read finds it; false too with no current record or a field the table
    // lacks.
    bool ReadTextField(const Text& field, Text& value) const;
    void ReadDateField(const Text& field, DateTime& value) const;
    // A new record with every field empty becomes current.
    void AppendRecord();
    // False with no current record or a field the table lacks. A date is stored as its text form,
    // "YYYY-MM-DD[ HH:MM:SS]".
    bool WriteTextField(const Text& field, const Text& value);
    bool WriteDateField(const Text& field, const DateTime& value);
    // Stores the current record's pending change in one transaction; true when it reached the
    // file (or nothing was pending). A failure leaves the file as it was.
    bool StoreRecord();
    // Deletes the current record from the file at once, in one transaction.
    bool DeleteCurrentRecord();
    void CloseRecordSet();

private:
    std::shared_ptr<data_detail::RecordSetState> m_state;
};

namespace record_set_testing {
// How long a write waits for another connection's lock (default 5000 ms).
void SetBusyTimeoutMs(int ms);
// Connections made from now on open their files read-only, as for a protected file.
void ForceReadOnly(bool readOnly);
// Connections made from now on act as if SQLite had no means for a search index.
void ForceNoSearchIndex(bool none);
// A scan of a whole table whose rowids span at least floorRows (20,000 unless set) is read in
// parts at once, over parts connections (0: one for each processor, at most 8).
void SetSplitRead(std::int64_t floorRows, int parts);
// Runs while a split read holds its lock, before the parts are read; none when empty.
void SetSplitReadPause(std::function<void()> pause);
}  // namespace record_set_testing
