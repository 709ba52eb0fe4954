#pragma once
// The rows of one open of a record set: one snapshot of a table's records, each cell already a
// program text, in record order. For platform/data sources only.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

struct sqlite3_stmt;

namespace data_detail {

// A growing array of plain values that grows through realloc, which moves a large block by
// remapping its pages. A vector copies it instead and for a moment holds it twice: for a large
// ledger's cells, as much again as its list.
template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(GrowingArray&& other) noexcept { Swap(other); }
    GrowingArray& operator=(GrowingArray&& other) noexcept {
        Swap(other);
        return *this;
    }
    ~GrowingArray() { std::free(m_data); }

    std::size_t size() const { return m_size; }
    const T* data() const { return m_data; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    void Append(const T* values, std::size_t n) {
        if (n == 0) return;
        std::memcpy(Room(n), values, n * sizeof(T));
        m_size += n;
    }
    void push_back(const T& value) { Append(&value, 1); }
    // Room for n more values after the last; Extend then takes those written there.
    T* Room(std::size_t n) {
        if (n > m_capacity - m_size) Grow(m_size + n);
        return m_data + m_size;
    }
    void Extend(std::size_t n) { m_size += n; }

private:
    void Swap(GrowingArray& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }
    void Grow(std::size_t needed) {
        std::size_t capacity = m_capacity * 2;
        if (capacity < needed) capacity = needed;
        if (capacity < 4096 / sizeof(T)) capacity = 4096 / sizeof(T);
        void* grown = std::realloc(m_data, capacity * sizeof(T));
        if (!grown) throw std::bad_alloc();
        m_data = static_cast<T*>(grown);
        m_capacity = capacity;
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

struct Rows {
    std::size_t columns = 0;
    std::vector<std::int64_t> rowids;  // in record order
    // Where each record was delivered, when that was out of record order.
    std::vector<std::size_t> order;
    bool anyBlob = false;  // whether a cell was stored as a BLOB

    std::size_t count() const { return rowids.size(); }
    // A cell's text, and whether it is the stored value exactly.
    std::string_view Cell(std::size_t row, std::size_t column, bool* exact) const {
        std::size_t at;
        const Part& part = PartOf(row, column, &at);
        *exact = part.inexact.empty() ||
                 !std::binary_search(part.inexact.begin(), part.inexact.end(), at);
        const std::uint32_t begin = at == 0 ? 0 : part.ends[at - 1];
        return std::string_view(part.data.data() + begin, part.ends[at] - begin);
    }
    // Starts the cells of a record that was delivered next.
    void AddRecord(std::int64_t rowid);
    // Adds the text of a stored value to the last record; false when the texts outgrow what a
    // part can hold.
    bool AddCell(std::string_view utf8, bool blob);
    // Adds the rows of the next part of the same read after these, without copying them.
    void Append(Rows&& later);

private:
    // The cells of records delivered one after another, each cell's text after the last.
    struct Part {
        std::size_t firstRecord = 0;  // in delivered order
        GrowingArray<char> data;
        GrowingArray<std::uint32_t> ends;  // end of each cell in data, record by record
        // The cells, ascending, whose stored value does not read back.
        std::vector<std::size_t> inexact;
    };
    std::vector<Part> m_parts;
    mutable std::size_t m_lastPart = 0;  // the rows are read on one thread at a time

    const Part& PartOf(std::size_t row, std::size_t column, std::size_t* cell) const {
        const std::size_t delivered = order.empty() ? row : order[row];
        // Records are mostly read one after another: the last one's part is tried first.
        std::size_t p = m_lastPart;
        if (m_parts[p].firstRecord > delivered) p = m_parts.size() - 1;
        while (m_parts[p].firstRecord > delivered) --p;
        while (p + 1 < m_parts.size() && m_parts[p + 1].firstRecord <= delivered) ++p;
        m_lastPart = p;
        *cell = (delivered - m_parts[p].firstRecord) * columns + column;
        return m_parts[p];
    }
};

// Steps select, whose first column is the rowid and the others the cells, to its end into out.
// SQLITE_DONE when every row was read; otherwise why not.
int ReadRows(sqlite3_stmt* select, Rows* out);

// Record order is rowid order, whichever index served the condition. Sorted here rather than
// by ORDER BY, which can turn the planner away from the indexes to a scan in rowid order.
// Only the record order is sorted: the cells stay where they were read, which spares a second
// copy of them.
void SortByRowid(Rows* rows);

// Lets go of rows; where they are a large read's, on a thread of their own. Giving back a
// million records' memory takes the window thread several milliseconds, a read of as many far
// longer, so the next read overlaps them only for a moment. One such thread at a time: a release
// waits for the one before.
void Release(std::shared_ptr<const Rows> rows);

}  // namespace data_detail
