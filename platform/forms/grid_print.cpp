#include "platform/forms/grid_print.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "platform/files/files.h"
#include "platform/forms/grid_pages.h"
#include "platform/forms/grid_preview.h"
#include "platform/forms/grid_view.h"
#include "platform/forms/prompt_hooks.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/runtime_internal.h"

using namespace runtime_detail;
using namespace Qt::StringLiterals;

namespace runtime_detail {

std::chrono::milliseconds& PrintProgressDelay() {
    static std::chrono::milliseconds delay{2000};
    return delay;
}

}  // namespace runtime_detail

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

// A print to a file is written to a new file, which takes the file's place once whole and is
// removed otherwise.
class FileAside {
public:
    FileAside() = default;
    FileAside(const FileAside&) = delete;
    FileAside& operator=(const FileAside&) = delete;
    ~FileAside() {
        if (m_printer) m_printer->setOutputFileName(m_target);
    }

    // Points the printer at the new file; false when it cannot be made.
    bool Begin(QPrinter& printer) {
        m_target = printer.outputFileName();
        m_replacement.emplace(FromQString(m_target));
        if (!m_replacement->Begin()) return false;
        printer.setOutputFileName(ToQString(m_replacement->NewPath()));
        m_printer = &printer;
        return true;
    }
    // Puts the whole file in place; false when it cannot take the name.
    bool Finish() { return m_replacement->Finish(); }

private:
    QString m_target;
    std::optional<FileReplacement> m_replacement;
    QPrinter* m_printer = nullptr;
};

// The progress of a print, shown once it has run for a while; between pages the window stays live
// and the user may cancel.
class PrintProgress {
public:
    PrintProgress(const GridView& grid, int rows) : m_grid(&grid), m_rows(rows) { m_clock.start(); }
    ~PrintProgress() { delete m_dialog.data(); }
    PrintProgress(const PrintProgress&) = delete;
    PrintProgress& operator=(const PrintProgress&) = delete;

    // Before each page after the first; false once the user has cancelled or the grid has gone.
    bool NextPage(int page, int rowsDone) {
        if (!m_dialog && m_clock.elapsed() >= PrintProgressDelay().count()) Show();
        if (m_dialog) {
            m_dialog->setLabelText(u"正在打印第 %1 页……"_s.arg(page));
            m_dialog->setValue(rowsDone);
            QCoreApplication::processEvents();
        }
        return m_grid && !(m_dialog && m_dialog->wasCanceled());
    }
    bool Cancelled() const { return m_dialog && m_dialog->wasCanceled(); }

private:
    void Show() {
        // Owned by the grid's window, and gone with it should the window close meanwhile.
        m_dialog = new QProgressDialog(QString(), u"取消"_s, 0, std::max(m_rows, 1),
                                       m_grid ? m_grid->window() : nullptr);
        m_dialog->setWindowTitle(u"打印"_s);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->show();
    }

    QPointer<const GridView> m_grid;
    int m_rows;
    QElapsedTimer m_clock;
    QPointer<QProgressDialog> m_dialog;
};

// Qt's print dialog makes the file it suggests from the print's name cut at its last dot, as
// though "1.2 2026-12-13" were an extension; a file name the printer holds already it takes whole.
QPrintDialog* NewPrintDialog(QPrinter& printer, QWidget* parent) {
    if (!printer.outputFileName().isEmpty()) return new QPrintDialog(&printer, parent);
    // In the folder Qt's own suggestion would be in.
    QString folder = QDir::currentPath();
    QString home = QDir::homePath();
    if (!home.endsWith(u'/')) home += u'/';
    if (!(folder + u'/').startsWith(home)) folder = home;
    // On the engine, so that the printer's output stays as it is: only the dialog reads it.
    QPrintEngine* engine = printer.printEngine();
    engine->setProperty(QPrintEngine::PPK_OutputFileName,
                        QDir(folder).filePath(printer.docName() + u".pdf"_s));
    auto* dialog = new QPrintDialog(&printer, parent);
    engine->setProperty(QPrintEngine::PPK_OutputFileName, QString());
    return dialog;
}

void ReportFailure(const QPrinter& printer, const QString& file) {
    ShowMessageBox(file.isEmpty()
                       ? "打印失败：打印机 " + FromQString(printer.printerName()) + " 不能打印。"
                       : "打印失败：不能写入文件 " + FromQString(file) +
                             "。请确认文件夹存在并且可以写入，或者换一个文件名再打印。",
                   kWarningMessage);
}

}  // namespace

Text GridDocumentName(const GridView& grid) {
    const QWidget* window = grid.window();
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : window;
    QString title = owner->windowTitle();
    // It also names the file a print dialog suggests.
    title.replace(u'/', u'-').replace(u'\\', u'-');
    const DateTime now = GetCurrentDateTime();
    return FromQString(title) + " " + ToText(DateTime{now.year, now.month, now.day});
}

bool PrintGridPages(const GridView& grid, QPrinter& printer) {
    const QPointer<const GridView> alive(&grid);
    const QString file = printer.outputFileName();
    std::optional<FileAside> aside;
    if (!file.isEmpty()) {
        aside.emplace();
        if (!aside->Begin(printer)) {
            aside.reset();
            ReportFailure(printer, file);
            return false;
        }
    }
    GridPages pages(grid, printer);
    PrintProgress progress(grid, pages.Rows());
    QPainter painter;
    if (!painter.begin(&printer)) {
        aside.reset();
        ReportFailure(printer, file);
        return false;
    }
    const int first = printer.fromPage();
    const int last = printer.toPage();
    bool anyPrinted = false;
    bool stopped = false;
    for (int page = 1; (last == 0 || page <= last) && pages.Find(page); ++page) {
        if (page > 1 && !progress.NextPage(page, pages.RowsFound())) {
            stopped = true;
            break;
        }
        if (first != 0 && page < first) continue;
        // The painter's first page exists already; each further printed page is new.
        if (anyPrinted && !printer.newPage()) {
            stopped = true;
            break;
        }
        pages.Paint(painter, page - 1);
        anyPrinted = true;
    }
    if (stopped || !alive) printer.abort();
    const bool ended = painter.end();
    if (stopped || !alive) {
        // A failed page is the printer's fault; a cancel is the user's own doing.
        if (!progress.Cancelled() && alive) ReportFailure(printer, file);
        return false;
    }
    if (!ended || (aside && !aside->Finish())) {
        aside.reset();
        ReportFailure(printer, file);
        return false;
    }
    return true;
}

bool AskForPrinter(QWidget* parent, QPrinter& printer, const Text& document) {
    printer.setDocName(ToQString(document));
    PrintRequest request{document, false, {}};
    if (AnsweredByHook(request)) {
        if (request.pdfPath.empty()) return false;
        PrintToPdf(printer, request.pdfPath);
        return true;
    }
    QPointer<QPrintDialog> dialog = NewPrintDialog(printer, parent);
    RunModal(dialog);
    const bool accepted = dialog && dialog->result() == QDialog::Accepted;
    delete dialog.data();
    return accepted;
}

bool PrintGrid(GridView& grid) {
    QPrinter printer(QPrinter::HighResolution);
    const QPointer<GridView> self(&grid);
    return AskForPrinter(grid.window(), printer, GridDocumentName(grid)) && self &&
           PrintGridPages(*self, printer);
}

int ShowGridPrintPreview(GridView& grid) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ToQString(GridDocumentName(grid)));
    QPointer<GridPreview> dialog = new GridPreview(grid, printer, grid.window());
    PrintRequest request{GridDocumentName(grid), true, {}};
    if (AnsweredByHook(request)) {
        // Once the preview shows its first page, do what the answer says.
        QObject::connect(
            dialog, &GridPreview::FirstPageShown, dialog,
            [dialog, &printer, path = request.pdfPath] {
                QTimer::singleShot(0, dialog, [dialog, &printer, path] {
                    if (path.empty()) {
                        dialog->reject();
                        return;
                    }
                    PrintToPdf(printer, path);
                    // A failure's message box runs events: the window may have closed under it.
                    if (!dialog->PrintShown() && dialog) dialog->reject();
                });
            },
            Qt::SingleShotConnection);
    }
    RunModal(dialog);
    const int printed = dialog && dialog->Printed() ? 1 : 0;
    delete dialog.data();
    return printed;
}
