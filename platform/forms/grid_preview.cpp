/*
 * Shows GridPages in a scrolling dialog. PreviewPages stacks the found pages one PageStep apart
 * and, in paintEvent, draws only those the exposed rectangle covers, through a painter translated
 * and zoomed for each sheet. GridPreview finds the first page up front. A zero-interval timer then
 * calls FindMorePages a slice at a time, and each call tells the view that pages changed and
 * updates the page box and count. The view reports scrolling and its first painted page through
 * two callbacks the dialog sets, and printing goes through the grid_print functions on the
 * caller's printer.
 */
#include "platform/forms/grid_preview.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/forms/busy_cursor.h"
#include "platform/forms/grid_pages.h"
#include "platform/forms/grid_print.h"
#include "platform/forms/grid_view.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kMargin = 12;  // around the pages and between them, on screen
constexpr double kZoomStep = 1.25;
constexpr double kLeastZoom = 0.01;
constexpr double kMostZoom = 2.0;

// all picks the finished wording over the one shown while pages are still being found.
QString PageCountText(int pages, bool all) {
    return all ? u"共 %1 页"_s.arg(pages) : u"已排出 %1 页……"_s.arg(pages);
}

}  // namespace

namespace runtime_detail {

// A function-local static that all previews share, so a test can set the slice before a preview
// runs.
std::chrono::milliseconds& PreviewFindingSlice() {
    static std::chrono::milliseconds slice{15};
    return slice;
}

}  // namespace runtime_detail

PreviewPages::PreviewPages(const GridPages& pages, QWidget* parent)
    : QAbstractScrollArea(parent), m_pages(pages) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

// Example: paper 9917 printer pixels high at zoom 0.1 gives 991.7 + 12 = 1003.7 screen pixels.
double PreviewPages::PageStep() const { return m_pages.Paper().height() * m_zoom + kMargin; }

void PreviewPages::UpdateScrollBars() {
    // A top margin, then each found page with the gap after it.
    const double contentHeight = kMargin + m_pages.FoundPages() * PageStep();
    const double contentWidth = m_pages.Paper().width() * m_zoom + 2 * kMargin;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(
        0, std::max(0, static_cast<int>(std::ceil(contentHeight)) - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(
        0, std::max(0, static_cast<int>(std::ceil(contentWidth)) - viewport()->width()));
}

void PreviewPages::PagesFound() {
    // The old maximum plus the viewport height is the content height before this update.
    const int shownBefore = verticalScrollBar()->maximum() + viewport()->height();
    UpdateScrollBars();
    // Only a view that reached past the pages found before has anything new to show.
    if (verticalScrollBar()->value() + viewport()->height() >= shownBefore - PageStep())
        viewport()->update();
}

int PreviewPages::CurrentPage() const {
    // The page under a point a third of the way down the view: scroll 2000 and height 600 give
    // 2200, and a step of 1003.7 gives page 2.
    const double top = verticalScrollBar()->value() + viewport()->height() / 3.0;
    const int page = static_cast<int>(std::floor(top / PageStep()));
    // With no pages found this still gives 0.
    return std::clamp(page, 0, std::max(m_pages.FoundPages() - 1, 0));
}

void PreviewPages::ShowPage(int page) {
    page = std::clamp(page, 0, std::max(m_pages.FoundPages() - 1, 0));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(page * PageStep())));
}

void PreviewPages::FitWidth() {
    m_fitWidth = true;
    // Read before the zoom changes, since CurrentPage divides by PageStep, which the zoom sets.
    const int page = CurrentPage();
    // A pixel to spare, so that rounding never calls for a horizontal scroll bar.
    m_zoom =
        std::max(kLeastZoom, (viewport()->width() - 2.0 * kMargin - 1) / m_pages.Paper().width());
    UpdateScrollBars();
    ShowPage(page);
    viewport()->update();
}

void PreviewPages::Zoom(double factor) {
    m_fitWidth = false;
    const int page = CurrentPage();
    m_zoom = std::clamp(m_zoom * factor, kLeastZoom, kMostZoom);
    UpdateScrollBars();
    ShowPage(page);
    viewport()->update();
}

void PreviewPages::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Fit-width follows every resize until the user zooms.
    if (m_fitWidth) {
        FitWidth();
    } else {
        UpdateScrollBars();
    }
}

// paintEvent places pages from the scroll bars' values rather than shifting pixels, so any scroll
// repaints the viewport; the callback then updates the dialog's page box.
void PreviewPages::scrollContentsBy(int, int) {
    viewport()->update();
    if (onCurrentPage) onCurrentPage();
}

void PreviewPages::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRectF paper = m_pages.Paper();
    const QRectF area = m_pages.PrintableArea();
    const double step = PageStep();
    const int top = verticalScrollBar()->value();
    const double width = paper.width() * m_zoom;
    // Centred when the sheet is narrower than the view, otherwise a margin from the left, then
    // shifted by the horizontal scroll.
    const double left = std::max(static_cast<double>(kMargin), (viewport()->width() - width) / 2) -
                        horizontalScrollBar()->value();
    // Only pages that overlap the exposed rectangle are drawn, and never past the found ones.
    const int first = std::max(0, static_cast<int>((top + event->rect().top()) / step));
    const int last =
        std::min(m_pages.FoundPages() - 1, static_cast<int>((top + event->rect().bottom()) / step));
    for (int page = first; page <= last; ++page) {
        const QRectF sheet(left, kMargin + page * step - top, width, paper.height() * m_zoom);
        painter.fillRect(sheet, Qt::white);
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawRect(sheet);
        painter.save();
        painter.setClipRect(sheet);
        // GridPages::Paint puts its origin at the printable area's top left, which lies inside the
        // sheet by its offset on the paper, zoomed.
        painter.translate(sheet.topLeft() + (area.topLeft() - paper.topLeft()) * m_zoom);
        painter.scale(m_zoom, m_zoom);
        m_pages.Paint(painter, page);
        painter.restore();
        // Emitted once, and only after page 0 has really been painted.
        if (page == 0 && !m_firstShown) {
            m_firstShown = true;
            if (onFirstPageShown) onFirstPageShown();
        }
    }
}

GridPreview::GridPreview(const GridView& grid, QPrinter& printer, QWidget* parent)
    : QDialog(parent),
      m_grid(&grid),
      m_printer(printer),
      m_pages(std::make_unique<GridPages>(grid, printer)) {
    setWindowTitle(u"打印预览"_s);
    // The first page shows at once; the rest are found while the window is live.
    m_pages->Find(1);
    m_view = new PreviewPages(*m_pages, this);

    auto* tools = new QToolBar(this);
    tools->addAction(u"打印"_s, this, &GridPreview::PrintThroughDialog);
    tools->addSeparator();
    tools->addAction(u"适合宽度"_s, this, [this] { m_view->FitWidth(); });
    tools->addAction(u"放大"_s, this, [this] { m_view->Zoom(kZoomStep); });
    tools->addAction(u"缩小"_s, this, [this] { m_view->Zoom(1 / kZoomStep); });
    tools->addSeparator();
    tools->addAction(u"首页"_s, this, [this] { m_view->ShowPage(0); });
    tools->addAction(u"上一页"_s, this, [this] { m_view->ShowPage(m_view->CurrentPage() - 1); });
    m_pageBox = new QSpinBox(tools);
    m_pageBox->setPrefix(u"第 "_s);
    m_pageBox->setSuffix(u" 页"_s);
    m_pageBox->setKeyboardTracking(false);
    tools->addWidget(m_pageBox);
    m_pageCount = new QLabel(tools);
    m_pageCount->setContentsMargins(6, 0, 6, 0);
    tools->addWidget(m_pageCount);
    tools->addAction(u"下一页"_s, this, [this] { m_view->ShowPage(m_view->CurrentPage() + 1); });
    tools->addAction(u"末页"_s, this, &GridPreview::ShowLastPage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_view, 1);

    // The box counts from 1 and the view from 0; a value that already matches the current page
    // leaves the scroll as it is.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != m_view->CurrentPage()) m_view->ShowPage(page - 1);
    });
    m_view->onCurrentPage = [this] {
        // Blocked so that setting the box does not scroll the view back through valueChanged.
        const QSignalBlocker quiet(m_pageBox);
        m_pageBox->setValue(m_view->CurrentPage() + 1);
    };
    m_view->onFirstPageShown = [this] { Q_EMIT FirstPageShown(); };
    // This sets the box's range to the row count to size it, and ShowPageCount then narrows it to
    // the pages found.
    HoldLargestCount();
    ShowPageCount();

    // At 0 the timer fires whenever the event loop is idle, so each slice runs between user
    // events.
    m_finder.setInterval(0);
    connect(&m_finder, &QTimer::timeout, this, &GridPreview::FindMorePages);
    if (!m_pages->AllFound()) m_finder.start();

    QSize size(900, 760);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

GridPreview::~GridPreview() = default;

bool GridPreview::FindMorePages() {
    const bool all = m_pages->FindFor(runtime_detail::PreviewFindingSlice());
    // Otherwise the timer keeps firing; a gone grid can yield no more pages.
    if (all || !m_pages->GridAlive()) m_finder.stop();
    m_view->PagesFound();
    ShowPageCount();
    return all;
}

// The page box and the count are as wide from the start as the largest count the grid can come
// to (a page holds a row at least), so that the buttons after them stay put while pages are found.
void GridPreview::HoldLargestCount() {
    ensurePolished();  // measured in the fonts they will show in
    // At least 1, so that an empty grid still gets a range.
    const int most = std::max(m_pages->Rows(), 1);
    {
        const QSignalBlocker quiet(m_pageBox);
        m_pageBox->setRange(1, most);
    }
    m_pageBox->setFixedWidth(m_pageBox->sizeHint().width());
    int width = 0;
    // Both wordings at the largest count, the wider one kept.
    for (const bool all : {false, true}) {
        m_pageCount->setText(PageCountText(most, all));
        width = std::max(width, m_pageCount->sizeHint().width());
    }
    m_pageCount->setFixedWidth(width);
}

void GridPreview::ShowPageCount() {
    const int found = m_pages->FoundPages();
    {
        const QSignalBlocker quiet(m_pageBox);
        // The box offers only pages already found.
        m_pageBox->setRange(1, std::max(found, 1));
    }
    m_pageCount->setText(PageCountText(found, m_pages->AllFound()));
}

void GridPreview::ShowLastPage() {
    if (!m_pages->AllFound()) {
        const BusyCursor busy;
        // Finds every remaining page at once, which blocks, hence the busy cursor; nothing is left
        // for the timer.
        m_pages->Find(INT_MAX);
        m_finder.stop();
        m_view->PagesFound();
        ShowPageCount();
    }
    m_view->ShowPage(m_pages->FoundPages() - 1);
}

void GridPreview::PrintThroughDialog() {
    if (!m_grid) return;
    // AskForPrinter runs a modal dialog, during which this window may be deleted.
    const QPointer<GridPreview> self(this);
    if (AskForPrinter(this, m_printer, GridDocumentName(*m_grid)) && self) PrintShown();
}

bool GridPreview::PrintShown() {
    if (!m_grid) return false;
    const QPointer<GridPreview> self(this);
    const bool printed = PrintGridPages(*m_grid, m_printer);
    // Printing runs events and may have deleted this window, so no member is touched unless it
    // still exists.
    if (!self) return false;
    if (printed) {
        m_printed = true;
        // Closes the window; Printed then tells the caller.
        accept();
    }
    return printed;
}
