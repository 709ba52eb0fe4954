#pragma once
// A list view's rows as they were when taken. Taking them copies no cell: the snapshot shares the
// list's storage, which the list leaves as it is while any snapshot holds it, so the list may be
// refilled meanwhile. Copies share the same rows; reading is safe from any thread.

#include <memory>
#include <string_view>

namespace runtime_detail {
struct ListRowsData;
}

class ListRows {
public:
    ListRows() = default;  // no rows
    explicit ListRows(std::shared_ptr<const runtime_detail::ListRowsData> data);

    int ItemCount() const;
    int ColumnCount() const;
    // The cell's text; "" outside the rows. It stays valid while this snapshot or a copy lives.
    std::string_view CellText(int item, int column) const;

private:
    std::shared_ptr<const runtime_detail::ListRowsData> m_data;
};
