#pragma once
// The grid unit's cells. Row 0 is the title row: the program writes it like any other, the user
// neither edits nor enters it. A block of rows may be a list's snapshot, shared rather than copied,
// so that a grid of a million rows costs little more than the list it shows; cells written since
// lie over it. Read-only settings are kept as the blocks they were given for.

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/forms/list_rows.h"
#include "platform/forms/pick_list.h"
#include "platform/text/text.h"

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kTitleRows = 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    // Rows or columns that go take their cells and settings with them; those that come are new.
    void SetRows(int rows);
    void SetColumns(int columns);
    // Outside the grid a write is ignored and a read gives "". A cell's text stays valid until the
    // grid changes.
    std::string_view Cell(int row, int column) const;
    void SetCell(int row, int column, std::string_view text);
    // The rows' cells from top, left on, as many as the grid holds there; the rest are left out.
    void SetCells(int top, int left, const ListRows& rows);
    bool ReadOnly(int row, int column) const;
    // The block is clipped to the grid.
    void SetReadOnly(int top, int left, int bottom, int right, bool readOnly);

    // The choices a column's cells below the title row offer; none when empty. A column may get
    // instead a routine that gives it its list when it is first needed.
    std::shared_ptr<const PickList> Choices(int column) const;
    void SetChoices(int column, std::shared_ptr<const PickList> choices);
    void SetChoicesLater(int column, std::function<void()> build);
    // The column's waiting routine, which the caller runs; none once taken.
    std::function<void()> TakeChoicesRoutine(int column);

private:
    struct Block {
        int top, left, bottom, right;  // both corners included
        bool Contains(int row, int column) const {
            return row >= top && row <= bottom && column >= left && column <= right;
        }
        bool Covers(const Block& other) const {
            return top <= other.top && left <= other.left && bottom >= other.bottom &&
                   right >= other.right;
        }
    };
    struct SharedBlock {
        Block place;
        ListRows rows;
    };
    struct ReadOnlyBlock {
        Block place;
        bool readOnly;
    };
    struct ColumnChoices {
        std::shared_ptr<const PickList> list;
        std::function<void()> build;
    };
    bool Inside(int row, int column) const;
    static std::uint64_t Key(int row, int column) {
        return (static_cast<std::uint64_t>(row) << 32) | static_cast<std::uint32_t>(column);
    }
    // Drops what lies past the grid's rows and columns.
    void Clip();
    ColumnChoices* ChoicesOf(int column);

    int m_rows = 0;
    int m_columns = 0;
    std::unordered_map<std::uint64_t, Text> m_written;
    std::vector<SharedBlock> m_shared;      // later ones lie over earlier ones
    std::vector<ReadOnlyBlock> m_settings;  // likewise
    std::vector<ColumnChoices> m_choices;   // one a column
};
