#pragma once
// The grid unit: rows and columns of text cells with no header of their own; row 0 is the title
// row, which the program fills and the user can neither edit nor enter. Read-only blocks of cells,
// and per-column pick lists that still take typed text, built when first needed if the program
// asks so. Printing lives in grid_print.h.

#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>
#include <string_view>

#include "platform/forms/grid_model.h"

class GridView;

// Cells of a column with choices edit in a combo box that also takes typed text, kept exactly as
// typed.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(GridView* grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    GridView* m_grid;
};

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    GridModel& cells() const { return *m_model; }
    void SetRowCount(int rows);
    void SetColumnCount(int columns);

    // The pending pick list, given to columns one at a time.
    void AddListText(std::string_view text);
    void ApplyColumnList(int column);
    void EndListText() { m_pending.reset(); }
    // build gives the column its list, through the calls above, the first time the list is needed.
    void ApplyColumnListLater(int column, std::function<void()> build);
    // The column's choices, built now if they were left for later; null for none.
    std::shared_ptr<const PickList> ColumnChoices(int column);

protected:
    bool event(QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GridModel* m_model;
    std::shared_ptr<PickList> m_pending;
    QPersistentModelIndex m_pressedCurrent;  // the current cell, pressed again
};
