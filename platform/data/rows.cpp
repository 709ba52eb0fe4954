#include "platform/data/rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <string>
#include <system_error>
#include <thread>

#include "platform/text/encoding.h"

namespace data_detail {

namespace {

// Whether stored bytes read back as themselves: UTF-8 without a zero byte, whose every character
// a program text holds. Anything else reads with a byte dropped or replaced.
bool ReadsBack(std::string_view bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        const char32_t c = NextUtf8(at, end);
        if (c == 0 || c == kNotUtf8) return false;
    }
    return true;
}

constexpr std::size_t kMostTextBytes = std::numeric_limits<std::uint32_t>::max();

// Fewer records free in well under a millisecond, less than a thread costs.
constexpr std::size_t kRecordsReleasedAside = 50000;

class Releaser {
public:
    ~Releaser() { Wait(); }
    void Release(std::shared_ptr<const Rows> rows) {
        Wait();
        try {
            m_thread = std::thread([rows = std::move(rows)]() mutable { rows.reset(); });
        } catch (const std::system_error&) {
            // No thread to be had: the rows go here, with the function that failed to take them.
        }
    }

private:
    void Wait() {
        if (m_thread.joinable()) m_thread.join();
    }
    std::thread m_thread;
};

}  // namespace

void Rows::AddRecord(std::int64_t rowid) {
    if (m_parts.empty()) m_parts.emplace_back();
    rowids.push_back(rowid);
}

bool Rows::AddCell(std::string_view utf8, bool blob) {
    Part& part = m_parts.back();
    anyBlob = anyBlob || blob;
    bool exact = !blob;
    // Converted where it is kept: a large read converts every cell of the table.
    if (!utf8.empty()) {
        char* const room = part.data.Room(2 * utf8.size());
        if (const char* const end = Utf8BytesToTextAt(utf8, room)) {
            part.data.Extend(static_cast<std::size_t>(end - room));
        } else {
            const Text text = Utf8BytesToText(utf8);
            part.data.Append(text.data(), text.size());
            exact = exact && ReadsBack(utf8);
        }
    }
    if (!exact) part.inexact.push_back(part.ends.size());
    if (part.data.size() > kMostTextBytes) return false;
    part.ends.push_back(static_cast<std::uint32_t>(part.data.size()));
    return true;
}

void Rows::Append(Rows&& later) {
    for (Part& part : later.m_parts) {
        part.firstRecord += rowids.size();
        m_parts.push_back(std::move(part));
    }
    rowids.insert(rowids.end(), later.rowids.begin(), later.rowids.end());
    anyBlob = anyBlob || later.anyBlob;
    later = Rows();
}

int ReadRows(sqlite3_stmt* select, Rows* out) {
    const int columnCount = sqlite3_column_count(select) - 1;
    out->columns = static_cast<std::size_t>(columnCount);
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        out->AddRecord(sqlite3_column_int64(select, 0));
        for (int c = 1; c <= columnCount; ++c) {
            // One call to the statement a cell: its connections take no mutex, so the value
            // needs no protection (and the statement-level calls cost as much again a cell).
            sqlite3_value* const cell = sqlite3_column_value(select, c);
            // The type is asked before the text, which converts the value.
            const bool blob = sqlite3_value_type(cell) == SQLITE_BLOB;
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(cell));
            const std::string_view value(
                bytes ? bytes : "",
                bytes ? static_cast<std::size_t>(sqlite3_value_bytes(cell)) : 0);
            if (!out->AddCell(value, blob)) {
                return SQLITE_TOOBIG;
            }
        }
    }
    return rc;
}

void Release(std::shared_ptr<const Rows> rows) {
    if (!rows || rows.use_count() > 1 || rows->count() < kRecordsReleasedAside) return;
    static Releaser releaser;
    releaser.Release(std::move(rows));
}

void SortByRowid(Rows* rows) {
    if (std::is_sorted(rows->rowids.begin(), rows->rowids.end())) return;
    std::vector<std::size_t> order(rows->count());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return rows->rowids[a] < rows->rowids[b]; });
    std::vector<std::int64_t> rowids(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) rowids[i] = rows->rowids[order[i]];
    rows->rowids = std::move(rowids);
    rows->order = std::move(order);
}

}  // namespace data_detail
