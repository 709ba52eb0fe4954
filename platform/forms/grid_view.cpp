#include "platform/forms/grid_view.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDynamicPropertyChangeEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "platform/forms/busy_cursor.h"
#include "platform/forms/prompt_hooks.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/runtime_internal.h"

using namespace runtime_detail;

namespace {

constexpr int kColumnWidth = 100;
constexpr int kRowHeight = 22;
constexpr int kCellPadding = 3;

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
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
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
        Dispatch(build);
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

Text GridView::DocumentName() const {
    Text name = FromQString(objectName());
    if (const QWidget* top = window()) {
        const QVariant windowName = top->property("windowName");
        if (windowName.isValid()) name = FromQString(windowName.toString()) + "." + name;
    }
    return name;
}

bool GridView::Render(QPrinter& printer) const {
    printer.setDocName(ToQString(DocumentName()));
    QPainter painter;
    if (!painter.begin(&printer)) return false;

    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    const int columns = m_model->Columns();
    std::vector<double> widths(static_cast<std::size_t>(columns));
    double total = 0;
    for (int c = 0; c < columns; ++c) total += widths[static_cast<std::size_t>(c)] = columnWidth(c);
    // Screen pixels become the same length on paper, unless the columns would not fit across.
    double scale = printer.resolution() / static_cast<double>(std::max(logicalDpiX(), 1));
    if (total * scale > area.width()) scale = area.width() / total;
    painter.scale(scale, scale);
    const double pageHeight = area.height() / scale;

    // A pixel-sized font, so that the painter's scale alone sets its size on paper.
    QFont font = this->font();
    font.setPixelSize(std::max(QFontInfo(this->font()).pixelSize(), 1));
    painter.setFont(font);
    QPen pen(Qt::black);
    pen.setWidthF(0);  // cosmetic: one device pixel, whatever the scale
    painter.setPen(pen);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;

    auto rowHeight = [&](int r) {
        double height = this->rowHeight(r);
        for (int c = 0; c < columns; ++c) {
            const std::string_view text = m_model->Cell(r, c);
            if (text.empty()) continue;
            const int width = std::max(
                static_cast<int>(widths[static_cast<std::size_t>(c)]) - 2 * kCellPadding, 1);
            const QRect needed = painter.fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20),
                                                                    flags, ToQString(text));
            height = std::max(height, static_cast<double>(needed.height() + 2 * kCellPadding));
        }
        return std::min(height, pageHeight);
    };

    const int first = printer.fromPage();
    const int last = printer.toPage();
    auto wanted = [&](int page) {
        return (first == 0 || page >= first) && (last == 0 || page <= last);
    };

    int page = 1;
    bool anyPrinted = false;
    double y = 0;
    for (int r = 0; r < m_model->Rows(); ++r) {
        const double height = rowHeight(r);
        if (y > 0 && y + height > pageHeight) {
            ++page;
            if (last != 0 && page > last) break;
            y = 0;
            // The painter's first page exists already; each further printed page is new.
            if (wanted(page) && anyPrinted && !printer.newPage()) return false;
        }
        if (wanted(page)) {
            double x = 0;
            for (int c = 0; c < columns; ++c) {
                const double width = widths[static_cast<std::size_t>(c)];
                const QRectF cell(x, y, width, height);
                painter.drawRect(cell);
                const std::string_view text = m_model->Cell(r, c);
                if (!text.empty())
                    painter.drawText(
                        cell.adjusted(kCellPadding, kCellPadding, -kCellPadding, -kCellPadding),
                        flags, ToQString(text));
                x += width;
            }
            anyPrinted = true;
        }
        y += height;
    }
    return painter.end();
}

namespace {

// Asks the test hook, if one is installed, to answer a print prompt.
bool AnsweredByHook(PrintRequest& request) {
    const auto& answer = promptHooks().answerPrint;
    return answer && answer(request);
}

void PrintToPdf(QPrinter& printer, const Text& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ToQString(path));
}

// Renders the grid, or tells the user why nothing was printed. The grid may be gone once the
// message has shown.
bool RenderOrReport(const GridView& grid, QPrinter& printer) {
    if (grid.Render(printer)) return true;
    const QString file = printer.outputFileName();
    ShowMessageBox(file.isEmpty()
                       ? "打印失败：打印机 " + FromQString(printer.printerName()) + " 不能打印。"
                       : "打印失败：不能写入文件 " + FromQString(file) +
                             "。请确认文件夹存在并且可以写入，或者换一个文件名再打印。",
                   kWarningMessage);
    return false;
}

}  // namespace

bool GridView::Print() {
    QPrinter printer(QPrinter::HighResolution);
    PrintRequest request{DocumentName(), false, {}};
    if (AnsweredByHook(request)) {
        if (request.pdfPath.empty()) return false;
        PrintToPdf(printer, request.pdfPath);
        return RenderOrReport(*this, printer);
    }
    const QPointer<GridView> self(this);
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, window());
    RunModal(dialog);
    const bool accepted = dialog && dialog->result() == QDialog::Accepted;
    delete dialog.data();
    return accepted && self && RenderOrReport(*self, printer);
}

int GridView::ShowPrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    const QPointer<GridView> self(this);
    QPointer<QPrintPreviewDialog> dialog = new QPrintPreviewDialog(&printer, window());
    // The preview draws its pages through the same call that prints them.
    bool failed = false;
    connect(dialog, &QPrintPreviewDialog::paintRequested, this,
            [this, &failed](QPrinter* target) { failed = !RenderOrReport(*this, *target); });
    PrintRequest request{DocumentName(), true, {}};
    if (AnsweredByHook(request)) {
        // Once the preview has shown (and drawn its pages), do what the answer says.
        QTimer::singleShot(0, dialog, [dialog, &printer, path = request.pdfPath] {
            if (path.empty()) {
                dialog->reject();
                return;
            }
            PrintToPdf(printer, path);
            if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) preview->print();
            // A failure's message box runs events: the window may have closed under it.
            if (dialog) dialog->accept();
        });
    }
    RunModal(dialog);
    const int printed = dialog && dialog->result() == QDialog::Accepted && !failed ? 1 : 0;
    delete dialog.data();
    return printed;
}
