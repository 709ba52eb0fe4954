/*
 * Reads cells from a list snapshot: each item's place names a chunk and an offset to its packed
 * row, and a snapshot with no data reads as no items and no columns.
 */
#include "platform/forms/list_rows.h"

#include "platform/forms/packed_rows.h"

using namespace runtime_detail;

ListRows::ListRows(std::shared_ptr<const ListRowsData> data) : m_data(std::move(data)) {}

int ListRows::ItemCount() const { return m_data ? static_cast<int>(m_data->places.size()) : 0; }

int ListRows::ColumnCount() const { return m_data ? m_data->columns : 0; }

std::string_view ListRows::CellText(int item, int column) const {
    if (item < 0 || item >= ItemCount() || column < 0 || column >= ColumnCount()) return {};
    const RowPlace place = m_data->places[static_cast<std::size_t>(item)];
    // The snapshot's column count and the row's own cell count both bound the column, so a column
    // the row never packed reads as "".
    return PackedCell(m_data->chunks[place.chunk].get() + place.offset,
                      static_cast<std::size_t>(m_data->columns), column);
}
