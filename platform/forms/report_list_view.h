#pragma once
// The report-view list unit: columns, optional check boxes, rows held as program texts.
// Model/view, so that a list of a million rows fills quickly.

#include <QAbstractTableModel>
#include <QTreeView>

#include <vector>

#include "platform/text/text.h"

class ReportListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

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
    int Rows() const { return static_cast<int>(m_rows.size()); }
    const Text& Cell(int row, int column) const;
    void SetCell(int row, int column, const Text& text);
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    Text ColumnTitle(int column) const;

private:
    struct Row {
        std::vector<Text> cells;
        bool checked = false;
    };
    QStringList m_titles;
    std::vector<Qt::Alignment> m_alignments;
    std::vector<Row> m_rows;
    int m_shownRows = 0;  // the rows the views have been told of
    bool m_flushQueued = false;
    bool m_checkable = false;
};

class ReportListView : public QTreeView {
    Q_OBJECT
public:
    explicit ReportListView(QWidget* parent = nullptr);

    // Applies the layout's dynamic properties: columns, columnWidths, columnAlignments, checkBoxes.
    void ApplyStoredColumns();
    ReportListModel& model() const { return *m_model; }
    int CurrentRow() const;
    void SetCurrentRow(int row);

Q_SIGNALS:
    void CurrentRowChanged();

private:
    ReportListModel* m_model;
};
