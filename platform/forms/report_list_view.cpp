#include "platform/forms/report_list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <cstring>

#include "platform/forms/qt_text.h"

using namespace runtime_detail;

namespace {
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr int kGiveBackMs = 5000;
}  // namespace

ReportListModel::ReportListModel(QObject* parent) : QAbstractTableModel(parent) {
    m_giveBack.setSingleShot(true);
    m_giveBack.setInterval(kGiveBackMs);
    connect(&m_giveBack, &QTimer::timeout, this, &ReportListModel::GiveBackUnused);
}

void ReportListModel::SetColumns(const QStringList& titles,
                                 const std::vector<Qt::Alignment>& alignments) {
    beginResetModel();
    m_titles = titles;
    m_alignments = alignments;
    m_alignments.resize(static_cast<std::size_t>(titles.size()), Qt::AlignLeft);
    m_pending.resize(static_cast<std::size_t>(titles.size()));
    endResetModel();
}

int ReportListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shownRows;
}

int ReportListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns();
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return ToQString(Cell(index.row(), index.column()));
        case Qt::ToolTipRole:
            return PlainToolTip(ToQString(Cell(index.row(), index.column())));
        case Qt::CheckStateRole:
            if (m_checkable && column == 0)
                return Checked(index.row()) ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(m_alignments[column] | Qt::AlignVCenter);
        default:
            return {};
    }
}

bool ReportListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || !m_checkable || index.column() != 0)
        return false;
    SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titles.size()) return {};
    if (role == Qt::DisplayRole) return m_titles[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_alignments[static_cast<std::size_t>(section)] |
                                   Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (m_checkable && index.column() == 0) result |= Qt::ItemIsUserCheckable;
    return result;
}

void ReportListModel::Clear() {
    beginResetModel();
    // The arena is kept for the next fill, which would otherwise fault in fresh pages for all
    // of it; what fills leave unused goes back some seconds after the last.
    m_rowPlaces.clear();
    // A chunk made larger for one long row is not kept for rows in general, nor is one that a
    // snapshot still reads.
    std::erase_if(m_chunks, [](const Chunk& chunk) {
        return chunk.capacity > kChunkBytes || chunk.bytes.use_count() > 1;
    });
    for (Chunk& chunk : m_chunks) chunk.size = 0;
    m_fillingChunk = 0;
    m_checked.clear();
    m_pendingRow = -1;
    m_shownRows = 0;
    endResetModel();
    QueueFlush();
}

void ReportListModel::QueueFlush() {
    if (m_flushQueued) return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &ReportListModel::Flush, Qt::QueuedConnection);
}

int ReportListModel::AppendRow() {
    PackPendingRow();
    const int row = Rows();
    m_rowPlaces.push_back(RowPlace{0, 0});
    m_checked.push_back(false);
    m_pendingRow = row;
    m_pendingUnpacked = false;
    m_packedCells = 0;
    BeginRow(m_pending.size());
    QueueFlush();
    return row;
}

void ReportListModel::Flush() {
    m_flushQueued = false;
    m_giveBack.start();
    if (Rows() <= m_shownRows) return;
    beginInsertRows({}, m_shownRows, Rows() - 1);
    m_shownRows = Rows();
    endInsertRows();
}

void ReportListModel::GiveBackUnused() {
    // Chunks after the one being filled, or that one when still empty, hold no row.
    const bool filling = m_fillingChunk < m_chunks.size() && m_chunks[m_fillingChunk].size > 0;
    m_chunks.resize(std::min(m_chunks.size(), m_fillingChunk + (filling ? 1 : 0)));
    m_chunks.shrink_to_fit();
    if (m_rowPlaces.capacity() > 2 * m_rowPlaces.size() + 1024) {
        m_rowPlaces.shrink_to_fit();
        m_checked.shrink_to_fit();
    }
    for (Text& cell : m_pending) {
        if (cell.capacity() > 2 * cell.size() + 4096) cell.shrink_to_fit();
    }
}

// Starts a row of cells at the end of the filling chunk, or of the next one when the filling
// chunk has no room even for the count.
void ReportListModel::BeginRow(std::size_t cells) {
    const std::size_t needed = LengthBytes(cells);
    if (m_fillingChunk < m_chunks.size()) {
        const Chunk& chunk = m_chunks[m_fillingChunk];
        if (chunk.size > 0 && chunk.capacity - chunk.size < needed) ++m_fillingChunk;
    }
    if (m_fillingChunk == m_chunks.size()) m_chunks.emplace_back();
    Chunk& chunk = m_chunks[m_fillingChunk];
    if (chunk.capacity < needed) {
        chunk.bytes = std::make_shared_for_overwrite<char[]>(kChunkBytes);
        chunk.capacity = kChunkBytes;
    }
    m_rowStart = chunk.size;
    chunk.size = static_cast<std::size_t>(PutLength(chunk.bytes.get() + chunk.size, cells) -
                                          chunk.bytes.get());
}

void ReportListModel::PutCell(std::string_view text) {
    const std::size_t needed = LengthBytes(text.size()) + text.size();
    Chunk* chunk = &m_chunks[m_fillingChunk];
    if (chunk->capacity - chunk->size < needed) chunk = &MoveRow(needed);
    char* const out = PutLength(chunk->bytes.get() + chunk->size, text.size());
    // An empty cell may come with no bytes at all, which memcpy may not be given.
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    chunk->size = static_cast<std::size_t>(out + text.size() - chunk->bytes.get());
}

// Gives the row being packed room for needed more bytes: in a chunk of its own, which replaces
// the filling chunk when it held nothing else. No packed row ever moves.
ReportListModel::Chunk& ReportListModel::MoveRow(std::size_t needed) {
    Chunk& from = m_chunks[m_fillingChunk];
    const char* const row = from.bytes.get() + m_rowStart;
    const std::size_t rowBytes = from.size - m_rowStart;
    const std::size_t required = rowBytes + needed;
    Chunk fresh;
    if (m_rowStart == 0 || m_fillingChunk + 1 == m_chunks.size() ||
        m_chunks[m_fillingChunk + 1].capacity < required) {
        fresh.capacity = std::max(kChunkBytes, required);
        fresh.bytes = std::make_shared_for_overwrite<char[]>(fresh.capacity);
    } else {
        fresh = std::move(m_chunks[m_fillingChunk + 1]);
    }
    std::memcpy(fresh.bytes.get(), row, rowBytes);
    fresh.size = rowBytes;
    if (m_rowStart == 0) {
        from = std::move(fresh);
    } else {
        from.size = m_rowStart;
        ++m_fillingChunk;
        if (m_fillingChunk == m_chunks.size()) m_chunks.emplace_back();
        m_chunks[m_fillingChunk] = std::move(fresh);
    }
    m_rowStart = 0;
    return m_chunks[m_fillingChunk];
}

ReportListModel::RowPlace ReportListModel::PackRow(const std::vector<Text>& cells) {
    BeginRow(cells.size());
    for (const Text& cell : cells) PutCell(cell);
    return PackingPlace();
}

void ReportListModel::PackPendingRow() {
    if (m_pendingRow < 0) return;
    // The pending row is always the last one.
    if (m_pendingUnpacked) {
        m_rowPlaces.back() = PackRow(m_pending);
    } else {
        for (; m_packedCells < static_cast<int>(m_pending.size()); ++m_packedCells) PutCell({});
        m_rowPlaces.back() = PackingPlace();
    }
    m_pendingRow = -1;
}

// Takes the pending row's cells out of the arena, whose end it gives back.
void ReportListModel::UnpackPendingRow() {
    if (m_pendingRow < 0 || m_pendingUnpacked) return;
    for (std::size_t c = 0; c < m_pending.size(); ++c) {
        m_pending[c] = Cell(m_pendingRow, static_cast<int>(c));
    }
    m_chunks[m_fillingChunk].size = m_rowStart;
    m_pendingUnpacked = true;
}

std::vector<Text> ReportListModel::UnpackRow(int row) const {
    if (IsPending(row) && m_pendingUnpacked) return m_pending;
    std::vector<Text> cells(m_pending.size());
    for (std::size_t c = 0; c < cells.size(); ++c) cells[c] = Cell(row, static_cast<int>(c));
    return cells;
}

Text ReportListModel::Cell(int row, int column) const {
    if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) return {};
    if (!IsPending(row)) {
        return Text(PackedCell(RowBytes(m_rowPlaces[static_cast<std::size_t>(row)]),
                               m_pending.size(), column));
    }
    if (m_pendingUnpacked) return m_pending[static_cast<std::size_t>(column)];
    return Text(
        PackedCell(RowBytes(PackingPlace()), static_cast<std::size_t>(m_packedCells), column));
}

void ReportListModel::SetCell(int row, int column, const Text& text) {
    if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) return;
    if (IsPending(row) && !m_pendingUnpacked && column >= m_packedCells) {
        for (; m_packedCells < column; ++m_packedCells) PutCell({});
        PutCell(text);
        ++m_packedCells;
    } else if (IsPending(row)) {
        UnpackPendingRow();
        m_pending[static_cast<std::size_t>(column)] = text;
    } else {
        // A packed row is rewritten as the last record of the arena; its place moves there. The
        // pending row's cells make way for it.
        UnpackPendingRow();
        std::vector<Text> cells = UnpackRow(row);
        cells[static_cast<std::size_t>(column)] = text;
        m_rowPlaces[static_cast<std::size_t>(row)] = PackRow(cells);
    }
    if (row >= m_shownRows) return;
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

bool ReportListModel::Checked(int row) const {
    return row >= 0 && row < Rows() && m_checked[static_cast<std::size_t>(row)];
}

void ReportListModel::SetChecked(int row, bool checked) {
    if (row < 0 || row >= Rows()) return;
    m_checked[static_cast<std::size_t>(row)] = checked;
    if (row >= m_shownRows) return;
    const QModelIndex changed = index(row, 0);
    Q_EMIT dataChanged(changed, changed, {Qt::CheckStateRole});
}

std::size_t ReportListModel::StorageBytes() const {
    std::size_t bytes = m_rowPlaces.capacity() * sizeof(RowPlace) + m_checked.capacity() / 8;
    for (const Chunk& chunk : m_chunks) bytes += chunk.capacity;
    for (const Text& cell : m_pending) bytes += cell.capacity();
    return bytes + m_chunks.capacity() * sizeof(Chunk);
}

ListRows ReportListModel::Snapshot() {
    // Packed, the row being filled reads like the others; the next append starts a new one.
    PackPendingRow();
    auto data = std::make_shared<ListRowsData>();
    data->places = m_rowPlaces;
    data->columns = Columns();
    // Every row lies in the chunks up to the filling one; rows written from now on go to their
    // ends or to other chunks, and a clear lets go of the shared ones instead of reusing them.
    for (std::size_t i = 0; i < m_chunks.size() && i <= m_fillingChunk; ++i)
        data->chunks.push_back(m_chunks[i].bytes);
    return ListRows(std::move(data));
}

Text ReportListModel::ColumnTitle(int column) const {
    if (column < 0 || column >= m_titles.size()) return {};
    return FromQString(m_titles[column]);
}

ReportListView::ReportListView(QWidget* parent)
    : QTableView(parent), m_model(new ReportListModel(this)) {
    // A table view keeps nothing per row but the vertical header's section sizes; a tree view
    // would keep an item of its own for each of a million rows.
    setModel(m_model);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (m_quiet == 0) Q_EMIT CurrentRowChanged();
    });
}

void ReportListView::DeleteAllRows() {
    ++m_quiet;
    m_model->Clear();
    selectionModel()->clearCurrentIndex();
    clearSelection();
    --m_quiet;
}

void ReportListView::focusInEvent(QFocusEvent* event) {
    // Taking the focus does not make a row current: a current row is the user's choice.
    const bool hadCurrent = currentIndex().isValid();
    ++m_quiet;
    QTableView::focusInEvent(event);
    if (!hadCurrent) selectionModel()->clearCurrentIndex();
    --m_quiet;
}

void ReportListView::ApplyStoredColumns() {
    const QStringList titles = property("columns").toStringList();
    const QStringList widths = property("columnWidths").toString().split(u',', Qt::SkipEmptyParts);
    const QStringList codes =
        property("columnAlignments").toString().split(u',', Qt::SkipEmptyParts);
    std::vector<Qt::Alignment> alignments;
    for (const QString& code : codes)
        alignments.push_back(code.trimmed() == u"0" ? Qt::AlignLeft : Qt::AlignCenter);
    m_model->SetCheckable(property("checkBoxes").toBool());
    m_model->SetColumns(titles, alignments);
    for (int i = 0; i < widths.size() && i < titles.size(); ++i)
        setColumnWidth(i, widths[i].trimmed().toInt());
}

int ReportListView::CurrentRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ReportListView::SetCurrentRow(int row) {
    m_model->Flush();
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
        return;
    }
    setCurrentIndex(m_model->index(row, 0));
}
