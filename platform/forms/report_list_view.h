#pragma once
// The report-view list unit: columns, optional check boxes, rows held as program texts.
// Model/view, so that a list of a million rows fills quickly.

#include <QAbstractTableModel>
#include <QTableView>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/forms/list_rows.h"
#include "platform/forms/packed_rows.h"
#include "platform/text/text.h"

class ReportListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportListModel(QObject* parent = nullptr);

    void SetColumns(const QStringList& titles, const std::vector<Qt::Alignment>& alignments);
    void SetCheckable(bool checkable) { m_checkable = checkable; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Clear();
    // Appended rows reach the views together, once control returns to the event loop (or at
    // Flush), so that filling a long list costs one notification instead of one a row.
    int AppendRow();
    void Flush();
    // Gives back what the last fill left unused of the rows' storage. The list does so by itself
    // some seconds after a fill: typing in a filter shrinks and regrows a long list, which would
    // otherwise fault in fresh memory at every regrowth.
    void GiveBackUnused();
    int Rows() const { return static_cast<int>(m_rowPlaces.size()); }
    int Columns() const { return static_cast<int>(m_pending.size()); }
    Text Cell(int row, int column) const;
    void SetCell(int row, int column, const Text& text);
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    Text ColumnTitle(int column) const;
    // Bytes held for the rows, slack included.
    std::size_t StorageBytes() const;
    // The rows as they are now, sharing their storage: rows the list takes later, rewritten or
    // after a clear, go elsewhere.
    ListRows Snapshot();

private:
    void QueueFlush();
    // Each row lives packed in an arena chunk (packed_rows.h). The row being filled is packed as
    // its cells come, in column order, so that a refill writes each cell once; a cell written again
    // or before one already written unpacks it into m_pending until the next append. A rewritten
    // packed row is packed anew and its old bytes left behind.
    using RowPlace = runtime_detail::RowPlace;
    struct Chunk {
        runtime_detail::ChunkBytes bytes;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };
    void BeginRow(std::size_t cells);
    void PutCell(std::string_view text);
    Chunk& MoveRow(std::size_t needed);
    RowPlace PackRow(const std::vector<Text>& cells);
    void PackPendingRow();
    void UnpackPendingRow();
    std::vector<Text> UnpackRow(int row) const;
    // Where the row being packed begins.
    RowPlace PackingPlace() const {
        return RowPlace{static_cast<std::uint32_t>(m_fillingChunk),
                        static_cast<std::uint32_t>(m_rowStart)};
    }
    const char* RowBytes(RowPlace place) const {
        return m_chunks[place.chunk].bytes.get() + place.offset;
    }
    bool IsPending(int row) const { return row == m_pendingRow; }

    QStringList m_titles;
    std::vector<Qt::Alignment> m_alignments;
    std::vector<RowPlace> m_rowPlaces;
    std::vector<Chunk> m_chunks;
    std::size_t m_fillingChunk = 0;  // rows are packed here and in the chunks after it
    std::size_t m_rowStart = 0;      // where the row being packed begins in the filling chunk
    std::vector<bool> m_checked;
    int m_pendingRow = -1;
    int m_packedCells = 0;  // of the pending row while it is packed as it comes
    bool m_pendingUnpacked = false;
    std::vector<Text> m_pending;  // the pending row's cells once unpacked
    int m_shownRows = 0;          // the rows the views have been told of
    bool m_flushQueued = false;
    QTimer m_giveBack;
    bool m_checkable = false;
};

class ReportListView : public QTableView {
    Q_OBJECT
public:
    explicit ReportListView(QWidget* parent = nullptr);

    // Applies the layout's dynamic properties: columns, columnWidths, columnAlignments, checkBoxes.
    void ApplyStoredColumns();
    ReportListModel& model() const { return *m_model; }
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // Empties the list; no current row after, and no CurrentRowChanged for it.
    void DeleteAllRows();

Q_SIGNALS:
    void CurrentRowChanged();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    ReportListModel* m_model;
    int m_quiet = 0;  // while above 0, current-row changes are the program's own, not the user's
};
