#pragma once
// A scan of a whole large table read in rowid ranges over several connections at once. The main
// connection holds its read lock throughout, so that no write can come between the parts and
// they make one snapshot. For platform/data sources only.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/rows.h"
#include "platform/data/sqlite_handles.h"
#include "platform/text/text.h"

struct sqlite3;

namespace data_detail {

// The further connections to a connection's file, opened read-only at its first split read.
class SplitReaders {
public:
    // Forgets the connections; the file is the one just opened at utf8Path.
    void Reset(const std::string& utf8Path);
    Connection* Reader(std::size_t i);

private:
    std::string m_path;
    bool m_known = false;  // whether the file's identity was found
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::vector<Connection> m_readers;
    bool SameFile() const;
};

// How many connections a scan of a table whose rowids span span is read on.
int ScanConnections(std::int64_t span);

enum class SplitRead {
    NotSplit,  // read nothing: the query is not a scan of a large table, or cannot be split
    Read,      // out holds every row of the query
    Failed,    // the main connection met a fault or a lock, which it still reports
};

// Reads the query select (first column the rowid, then the cells; from table alone) under the
// condition where (none when empty; values bound in order) in parts, when its plan is a scan of
// the whole table and the table is large.
SplitRead ReadInParts(sqlite3* db, SplitReaders& readers, const Text& table,
                      const std::string& select, const std::string& where,
                      const std::vector<std::string>& values, Rows* out);

}  // namespace data_detail
