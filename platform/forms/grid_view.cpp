#include "platform/forms/grid_view.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDynamicPropertyChangeEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>

#include <limits>

#include "platform/forms/busy_cursor.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/runtime_internal.h"

namespace {

constexpr int kColumnWidth = 100;
constexpr int kRowHeight = 22;

// A pick list for a combo box's drop-down, converted a choice at a time as it is shown.
class PickListModel : public QAbstractListModel {
public:
    PickListModel(std::shared_ptr<const PickList> choices, QObject* parent)
        : QAbstractListModel(parent), m_choices(std::move(choices)) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_choices->Count();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        return ToQString(m_choices->At(index.row()));
    }

private:
    std::shared_ptr<const PickList> m_choices;
};

// A cell holds a text of any length: the line edit's default limit would cut a longer one, both
// what the cell shows to the editor and what the user types or pastes.
QWidget* WithoutLengthLimit(QWidget* editor) {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (auto* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(editor))
        edit->setMaxLength(std::numeric_limits<int>::max());
    return editor;
}

}  // namespace

GridDelegate::GridDelegate(GridView* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const std::shared_ptr<const PickList> choices =
        index.row() < GridModel::kTitleRows ? nullptr : m_grid->ColumnChoices(index.column());
    if (!choices || choices->Empty())
        return WithoutLengthLimit(QStyledItemDelegate::createEditor(parent, option, index));
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // Typed text stays as typed: no completion into a longer choice, no case-blind match
    // swapping it for a choice on Enter, and nothing added to the list.
    combo->setCompleter(nullptr);
    combo->setDuplicatesEnabled(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // A million choices: neither the box's size nor the drop-down's rows measure each of them.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setModel(new PickListModel(choices, combo));
    if (auto* list = qobject_cast<QListView*>(combo->view())) list->setUniformItemSizes(true);
    return WithoutLengthLimit(combo);
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(-1);
        combo->setEditText(index.data(Qt::EditRole).toString());
        // Typing replaces the cell's text, as in a plain cell.
        combo->lineEdit()->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// Return ends the edit at once. Qt's own delegate ends it through a queued call, so keys already
// waiting behind the Return would still reach the editor, the next cell's text added to this one.
bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor != nullptr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() < GridModel::kTitleRows) {
        // Drawn as the header it is, not greyed out as a cell that takes no input would be.
        option->state |= QStyle::State_Enabled;
        option->backgroundBrush = option->palette.button();
    }
}

GridView::GridView(QWidget* parent) : QTableView(parent), m_model(new GridModel(this)) {
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A click on the current cell opens its editor at once (mouseReleaseEvent): the view's own
    // delayed opening would drop the keys typed before it.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
}

void GridView::SetRowCount(int rows) { m_model->SetRows(rows); }

void GridView::SetColumnCount(int columns) { m_model->SetColumns(columns); }

void GridView::AddListText(std::string_view text) {
    // A list already given to a column stays as it was given.
    if (!m_pending || m_pending.use_count() > 1)
        m_pending = std::make_shared<PickList>(m_pending ? *m_pending : PickList());
    m_pending->Add(text);
}

void GridView::ApplyColumnList(int column) {
    m_model->SetChoices(column, m_pending ? m_pending : std::make_shared<PickList>());
}

void GridView::ApplyColumnListLater(int column, std::function<void()> build) {
    m_model->SetChoicesLater(column, std::move(build));
}

std::shared_ptr<const PickList> GridView::ColumnChoices(int column) {
    if (std::function<void()> build = m_model->TakeChoicesRoutine(column)) {
        const BusyCursor busy;
        // The program's own pending list, should it have one, waits meanwhile.
        std::shared_ptr<PickList> pending = std::exchange(m_pending, {});
        runtime_detail::Dispatch(build);
        m_pending = std::move(pending);
    }
    return m_model->Choices(column);
}

// The layout gives the grid's shape as dynamic properties: rows, columns, columnWidth, rowHeight.
bool GridView::event(QEvent* event) {
    if (event->type() == QEvent::DynamicPropertyChange) {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
        const QVariant value = property(name.constData());
        if (name == "rows") SetRowCount(value.toInt());
        if (name == "columns") SetColumnCount(value.toInt());
        if (name == "columnWidth") horizontalHeader()->setDefaultSectionSize(value.toInt());
        if (name == "rowHeight") verticalHeader()->setDefaultSectionSize(value.toInt());
    }
    return QTableView::event(event);
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const int top = GridModel::kTitleRows;
    const int rows = m_model->Rows();
    const int columns = m_model->Columns();
    if (rows <= top || columns == 0) return {};
    // Tab and Shift+Tab go round the record cells alone.
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : top;
    const int column = current.isValid() ? current.column() : -1;
    if (action == MoveNext) {
        if (column + 1 < columns) return m_model->index(row, column + 1);
        return m_model->index(row + 1 < rows ? row + 1 : top, 0);
    }
    if (action == MovePrevious) {
        if (column > 0) return m_model->index(row, column - 1);
        return m_model->index(row > top ? row - 1 : rows - 1, columns - 1);
    }
    // Any other move that would reach the title row stops at the first record row.
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    if (!target.isValid() || target.row() >= top) return target;
    return m_model->index(top, target.column());
}

void GridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex pressed = indexAt(event->position().toPoint());
    m_pressedCurrent = event->button() == Qt::LeftButton && pressed.isValid() &&
                               pressed == currentIndex() && state() != EditingState
                           ? pressed
                           : QModelIndex();
    QTableView::mousePressEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QModelIndex released = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_pressedCurrent.isValid() &&
        released == m_pressedCurrent && state() != EditingState)
        edit(released);
    m_pressedCurrent = QModelIndex();
}
