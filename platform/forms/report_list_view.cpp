#include "platform/forms/report_list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "platform/forms/qt_text.h"

namespace {
const Text kEmpty;
}

void ReportListModel::SetColumns(const QStringList& titles,
                                 const std::vector<Qt::Alignment>& alignments) {
    beginResetModel();
    m_titles = titles;
    m_alignments = alignments;
    m_alignments.resize(static_cast<std::size_t>(titles.size()), Qt::AlignLeft);
    for (Row& row : m_rows) row.cells.resize(static_cast<std::size_t>(titles.size()));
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
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return ToQString(row.cells[column]);
        case Qt::CheckStateRole:
            if (m_checkable && column == 0) return row.checked ? Qt::Checked : Qt::Unchecked;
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
    m_rows.clear();
    m_shownRows = 0;
    endResetModel();
}

int ReportListModel::AppendRow() {
    const int row = Rows();
    m_rows.push_back(Row{std::vector<Text>(static_cast<std::size_t>(m_titles.size())), false});
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &ReportListModel::Flush, Qt::QueuedConnection);
    }
    return row;
}

void ReportListModel::Flush() {
    m_flushQueued = false;
    if (Rows() <= m_shownRows) return;
    beginInsertRows({}, m_shownRows, Rows() - 1);
    m_shownRows = Rows();
    endInsertRows();
}

const Text& ReportListModel::Cell(int row, int column) const {
    if (row < 0 || row >= Rows() || column < 0 || column >= columnCount()) return kEmpty;
    return m_rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

void ReportListModel::SetCell(int row, int column, const Text& text) {
    if (row < 0 || row >= Rows() || column < 0 || column >= columnCount()) return;
    m_rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
    if (row >= m_shownRows) return;
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

bool ReportListModel::Checked(int row) const {
    return row >= 0 && row < Rows() && m_rows[static_cast<std::size_t>(row)].checked;
}

void ReportListModel::SetChecked(int row, bool checked) {
    if (row < 0 || row >= Rows()) return;
    m_rows[static_cast<std::size_t>(row)].checked = checked;
    if (row >= m_shownRows) return;
    const QModelIndex changed = index(row, 0);
    Q_EMIT dataChanged(changed, changed, {Qt::CheckStateRole});
}

Text ReportListModel::ColumnTitle(int column) const {
    if (column < 0 || column >= m_titles.size()) return {};
    return FromQString(m_titles[column]);
}

ReportListView::ReportListView(QWidget* parent)
    : QTreeView(parent), m_model(new ReportListModel(this)) {
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { Q_EMIT CurrentRowChanged(); });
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
