#pragma once
// The grid unit: rows and columns of text cells with no header of their own (row 0 is an
// ordinary row that the program fills with titles), read-only blocks of cells, per-column pick
// lists that still take typed text, and printing of the whole grid.

#include <QAbstractTableModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

#include <vector>

#include "platform/text/text.h"

class QPrinter;

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int Rows() const { return static_cast<int>(m_rows.size()); }
    int Columns() const { return m_columns; }
    void SetRows(int rows);
    void SetColumns(int columns);
    // Outside the grid a write is ignored and a read gives "".
    const Text& Cell(int row, int column) const;
    void SetCell(int row, int column, const Text& text);
    bool ReadOnly(int row, int column) const;
    // The block is clipped to the grid.
    void SetReadOnly(int top, int left, int bottom, int right, bool readOnly);
    // The choices a column's cells below row 0 offer; empty for none.
    const QStringList& Choices(int column) const;
    void SetChoices(int column, const QStringList& choices);

private:
    struct CellData {
        Text text;
        bool readOnly = false;
    };
    bool Inside(int row, int column) const;

    std::vector<std::vector<CellData>> m_rows;
    int m_columns = 0;
    std::vector<QStringList> m_choices;  // one a column
};

// Cells of a column with choices edit in a combo box that also takes typed text, kept exactly
// as typed.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    GridModel& cells() const { return *m_model; }
    void SetRowCount(int rows);
    void SetColumnCount(int columns);

    // The pending pick list, given to columns one at a time.
    void AddListText(const Text& text);
    void ApplyColumnList(int column) { m_model->SetChoices(column, m_pending); }
    void EndListText() { m_pending.clear(); }

    // Every row and column as a table: cell texts wrapped within their columns, grid lines,
    // columns scaled to the page width, pages broken between rows. Honours the printer's page
    // range. False when the printer could not be started.
    bool Render(QPrinter& printer) const;
    // Through the print dialog (or the test hook that answers it); true when printed. The grid
    // may be gone when these return: callers check before touching it again.
    bool Print();
    // A print preview window; 1 when it was printed from there, else 0.
    int ShowPrintPreview();

protected:
    bool event(QEvent* event) override;

private:
    Text DocumentName() const;

    GridModel* m_model;
    QStringList m_pending;
};
