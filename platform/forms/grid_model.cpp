/*
 * Serves a grid's cells to Qt views by layering three sources. Cells written one by one sit in a
 * map whose key packs the row and column into 64 bits. Below them lie shared list blocks, searched
 * newest first, and a cell in neither is "". Read-only settings are a stack of blocks, also
 * searched newest first, and flags() combines them with the rule that the title row takes no
 * input. Resizing wraps Clip() in Qt's insert and remove notices, each write emits dataChanged so
 * views repaint, and a column's choices are either a list or a routine waiting to build one.
 */
#include "platform/forms/grid_model.h"

#include <algorithm>

#include "platform/forms/qt_text.h"

// The table is flat: only the invisible root has rows and columns, so a view never looks for
// children.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return ToQString(Cell(index.row(), index.column()));
    // The tool tip shows the same text as the cell, passed through PlainToolTip.
    if (role == Qt::ToolTipRole) return PlainToolTip(ToQString(Cell(index.row(), index.column())));
    return {};
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The editable flag is checked again here, so an editor opened before its cell became
    // read-only cannot write back.
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    SetCell(index.row(), index.column(), FromQString(value.toString()));
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    // The title row can be neither edited nor made current, by key, click or focus.
    if (!index.isValid() || index.row() < kTitleRows) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!ReadOnly(index.row(), index.column())) flags |= Qt::ItemIsEditable;
    return flags;
}

void GridModel::SetRows(int rows) {
    // A negative count becomes 0.
    rows = std::max(rows, 0);
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        // Clip() reads the lowered m_rows, so the count must change first; both happen between the
        // begin and end notices, so views keep the old rows until the removal is announced.
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        Clip();
        endRemoveRows();
    }
}

void GridModel::SetColumns(int columns) {
    columns = std::max(columns, 0);
    if (columns > m_columns) {
        beginInsertColumns({}, m_columns, columns - 1);
        m_columns = columns;
        endInsertColumns();
    } else if (columns < m_columns) {
        beginRemoveColumns({}, columns, m_columns - 1);
        m_columns = columns;
        Clip();
        // m_choices grows only when a column gets choices, so it may already be shorter than the
        // new column count.
        if (m_choices.size() > static_cast<std::size_t>(columns))
            m_choices.resize(static_cast<std::size_t>(columns));
        endRemoveColumns();
    }
}

void GridModel::Clip() {
    // The key's high 32 bits are the row and its low 32 bits the column: row 2, column 5 is
    // 0x0000000200000005.
    std::erase_if(m_written, [this](const auto& cell) {
        return static_cast<int>(cell.first >> 32) >= m_rows ||
               static_cast<int>(cell.first & 0xFFFFFFFF) >= m_columns;
    });
    // Only the bottom and right edges can pass the grid, so only they are trimmed; a block left
    // empty goes. With 5 rows, rows 3..9 become 3..4, while a block that starts at row 6 ends at 4
    // and is erased.
    const auto clip = [this](Block& place) {
        place.bottom = std::min(place.bottom, m_rows - 1);
        place.right = std::min(place.right, m_columns - 1);
        return place.top > place.bottom || place.left > place.right;
    };
    std::erase_if(m_shared, [&](SharedBlock& block) { return clip(block.place); });
    std::erase_if(m_settings, [&](ReadOnlyBlock& block) { return clip(block.place); });
}

bool GridModel::Inside(int row, int column) const {
    return row >= 0 && row < m_rows && column >= 0 && column < m_columns;
}

std::string_view GridModel::Cell(int row, int column) const {
    if (!Inside(row, column)) return {};
    // The view points into the stored text or the list's rows, which is why it lasts only until
    // the grid changes.
    if (const auto written = m_written.find(Key(row, column)); written != m_written.end())
        return written->second;
    for (auto block = m_shared.rbegin(); block != m_shared.rend(); ++block) {
        if (block->place.Contains(row, column))
            return block->rows.CellText(row - block->place.top, column - block->place.left);
    }
    return {};
}

void GridModel::SetCell(int row, int column, std::string_view text) {
    if (!Inside(row, column)) return;
    m_written.insert_or_assign(Key(row, column), Text(text));
    const QModelIndex at = index(row, column);
    Q_EMIT dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

void GridModel::SetCells(int top, int left, const ListRows& rows) {
    if (top < 0 || left < 0) return;
    // The block is cut to the grid. In a grid of 10 rows and 4 columns, 5 items of 6 columns
    // placed at (8, 1) cover rows 8..9 and columns 1..3. A top or left below 0 writes nothing.
    const Block place{top, left, std::min(top + rows.ItemCount(), m_rows) - 1,
                      std::min(left + rows.ColumnCount(), m_columns) - 1};
    if (place.top > place.bottom || place.left > place.right) return;
    // What was written there before gives way, as a cell written again would.
    std::erase_if(m_written, [&](const auto& cell) {
        return place.Contains(static_cast<int>(cell.first >> 32),
                              static_cast<int>(cell.first & 0xFFFFFFFF));
    });
    // An older block that lies wholly beneath the new one can never show again and is dropped; one
    // that is only partly covered stays underneath.
    std::erase_if(m_shared, [&](const SharedBlock& block) { return place.Covers(block.place); });
    m_shared.push_back({place, rows});
    Q_EMIT dataChanged(index(place.top, place.left), index(place.bottom, place.right),
                       {Qt::DisplayRole, Qt::EditRole});
}

bool GridModel::ReadOnly(int row, int column) const {
    if (!Inside(row, column)) return false;
    // The newest setting that contains the cell decides; a cell with no setting is editable.
    for (auto block = m_settings.rbegin(); block != m_settings.rend(); ++block) {
        if (block->place.Contains(row, column)) return block->readOnly;
    }
    return false;
}

void GridModel::SetReadOnly(int top, int left, int bottom, int right, bool readOnly) {
    // Unlike SetCells, a top or left below 0 is raised to 0: SetReadOnly(-3, 0, 99, 1) on a grid
    // of 10 rows and 4 columns marks rows 0..9, columns 0..1.
    const Block place{std::max(top, 0), std::max(left, 0), std::min(bottom, m_rows - 1),
                      std::min(right, m_columns - 1)};
    if (place.top > place.bottom || place.left > place.right) return;
    std::erase_if(m_settings,
                  [&](const ReadOnlyBlock& block) { return place.Covers(block.place); });
    m_settings.push_back({place, readOnly});
    // Flags changed: an open editor on a now read-only cell must not write back.
    Q_EMIT dataChanged(index(place.top, place.left), index(place.bottom, place.right));
}

GridModel::ColumnChoices* GridModel::ChoicesOf(int column) {
    // A column outside the grid gets no slot, so SetChoices and SetChoicesLater do nothing for it.
    if (column < 0 || column >= m_columns) return nullptr;
    if (m_choices.size() <= static_cast<std::size_t>(column))
        m_choices.resize(static_cast<std::size_t>(column) + 1);
    return &m_choices[static_cast<std::size_t>(column)];
}

std::shared_ptr<const PickList> GridModel::Choices(int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= m_choices.size()) return {};
    return m_choices[static_cast<std::size_t>(column)].list;
}

void GridModel::SetChoices(int column, std::shared_ptr<const PickList> choices) {
    // Giving a column a list drops any routine still waiting for it, and SetChoicesLater drops a
    // list in the same way.
    if (ColumnChoices* slot = ChoicesOf(column)) *slot = {std::move(choices), {}};
}

void GridModel::SetChoicesLater(int column, std::function<void()> build) {
    if (ColumnChoices* slot = ChoicesOf(column)) *slot = {{}, std::move(build)};
}

std::function<void()> GridModel::TakeChoicesRoutine(int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= m_choices.size()) return {};
    // std::exchange leaves an empty routine behind, so each routine is handed out only once.
    return std::exchange(m_choices[static_cast<std::size_t>(column)].build, {});
}
