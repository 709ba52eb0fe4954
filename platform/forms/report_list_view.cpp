#include "platform/forms/report_list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

#include "platform/forms/qt_text.h"

namespace {
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
}  // namespace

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
    return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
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
    // of it; what that fill leaves unused goes at its flush.
    m_rowPlaces.clear();
    // A chunk made larger for one long row is not kept for rows in general.
    std::erase_if(m_chunks, [](const std::vector<char>& chunk) {
        return chunk.capacity() > kChunkBytes;
    });
    for (std::vector<char>& chunk : m_chunks) chunk.clear();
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
    for (Text& cell : m_pending) cell.clear();
    QueueFlush();
    return row;
}

void ReportListModel::Flush() {
    m_flushQueued = false;
    // Chunks after the one being filled, or that one when still empty, hold no row.
    const bool filling = m_fillingChunk < m_chunks.size() && !m_chunks[m_fillingChunk].empty();
    m_chunks.resize(std::min(m_chunks.size(), m_fillingChunk + (filling ? 1 : 0)));
    if (m_rowPlaces.capacity() > 2 * m_rowPlaces.size() + 1024) {
        m_rowPlaces.shrink_to_fit();
        m_checked.shrink_to_fit();
    }
    for (Text& cell : m_pending) {
        if (cell.capacity() > 2 * cell.size() + 4096) cell.shrink_to_fit();
    }
    if (Rows() <= m_shownRows) return;
    beginInsertRows({}, m_shownRows, Rows() - 1);
    m_shownRows = Rows();
    endInsertRows();
}

namespace {

char* PutLength(char* out, std::size_t length) {
    while (length >= 0x80) {
        *out++ = static_cast<char>((length & 0x7F) | 0x80);
        length >>= 7;
    }
    *out++ = static_cast<char>(length);
    return out;
}

std::size_t LengthBytes(std::size_t length) {
    std::size_t bytes = 1;
    for (; length >= 0x80; length >>= 7) ++bytes;
    return bytes;
}

std::size_t GetLength(const char*& in) {
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return length;
    }
}

std::size_t PackedSize(const std::vector<Text>& cells) {
    std::size_t size = LengthBytes(cells.size());
    for (const Text& cell : cells) size += LengthBytes(cell.size()) + cell.size();
    return size;
}

}  // namespace

ReportListModel::RowPlace ReportListModel::PackRow(const std::vector<Text>& cells) {
    const std::size_t needed = PackedSize(cells);
    const auto fits = [&](std::size_t i) {
        return m_chunks[i].capacity() - m_chunks[i].size() >= needed;
    };
    if (m_fillingChunk < m_chunks.size() && !m_chunks[m_fillingChunk].empty() &&
        !fits(m_fillingChunk)) {
        ++m_fillingChunk;
    }
    // The chunks from here on are empty: one too small for the row gives way to one that holds
    // it.
    if (m_fillingChunk == m_chunks.size()) m_chunks.emplace_back();
    if (!fits(m_fillingChunk)) {
        m_chunks[m_fillingChunk] = {};
        m_chunks[m_fillingChunk].reserve(std::max(kChunkBytes, needed));
    }
    std::vector<char>& chunk = m_chunks[m_fillingChunk];
    // Appends stay within the reserved capacity, so no row ever moves.
    const auto offset = static_cast<std::uint32_t>(chunk.size());
    chunk.resize(chunk.size() + needed);
    char* out = PutLength(chunk.data() + offset, cells.size());
    for (const Text& cell : cells) {
        out = PutLength(out, cell.size());
        out = std::copy(cell.begin(), cell.end(), out);
    }
    return RowPlace{static_cast<std::uint32_t>(m_fillingChunk), offset};
}

void ReportListModel::PackPendingRow() {
    if (m_pendingRow < 0) return;
    // The pending row is always the last one.
    m_rowPlaces.back() = PackRow(m_pending);
    m_pendingRow = -1;
}

std::vector<Text> ReportListModel::UnpackRow(int row) const {
    if (IsPending(row)) return m_pending;
    const RowPlace place = m_rowPlaces[static_cast<std::size_t>(row)];
    const char* in = m_chunks[place.chunk].data() + place.offset;
    std::vector<Text> cells(GetLength(in));
    for (Text& cell : cells) {
        const std::size_t length = GetLength(in);
        cell.assign(in, length);
        in += length;
    }
    return cells;
}

Text ReportListModel::PackedCell(int row, int column) const {
    const RowPlace place = m_rowPlaces[static_cast<std::size_t>(row)];
    const char* in = m_chunks[place.chunk].data() + place.offset;
    const std::size_t count = GetLength(in);
    if (static_cast<std::size_t>(column) >= count) return {};
    for (int c = 0; c < column; ++c) in += GetLength(in);
    const std::size_t length = GetLength(in);
    return Text(in, length);
}

Text ReportListModel::Cell(int row, int column) const {
    if (row < 0 || row >= Rows() || column < 0 || column >= columnCount()) return {};
    if (IsPending(row)) return m_pending[static_cast<std::size_t>(column)];
    return PackedCell(row, column);
}

void ReportListModel::SetCell(int row, int column, const Text& text) {
    if (row < 0 || row >= Rows() || column < 0 || column >= columnCount()) return;
    if (IsPending(row)) {
        m_pending[static_cast<std::size_t>(column)] = text;
    } else {
        // A packed row is rewritten as the last record of the arena; its place moves there.
        std::vector<Text> cells = UnpackRow(row);
        cells.resize(static_cast<std::size_t>(columnCount()));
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
    for (const auto& chunk : m_chunks) bytes += chunk.capacity();
    for (const Text& cell : m_pending) bytes += cell.capacity();
    return bytes + m_chunks.capacity() * sizeof(std::vector<char>);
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
