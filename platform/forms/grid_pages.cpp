/*
 * Lays a grid's rows out on printer pages and draws them. The constructor fixes the column widths,
 * a scale from grid pixels to printer pixels and the page height in grid pixels. Find measures
 * rows one at a time, keeps each height, and starts a new page in m_starts when a row would
 * overflow the current one. Paint draws only pages that FoundPages counts, reusing the stored
 * heights, so finding must run ahead of painting.
 */
#include "platform/forms/grid_pages.h"

#include <QFontInfo>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

#include "platform/forms/grid_view.h"
#include "platform/forms/qt_text.h"

namespace {

constexpr int kCellPadding = 3;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;

}  // namespace

GridPages::GridPages(const GridView& grid, const QPrinter& printer)
    : m_grid(&grid), m_rows(grid.cells().Rows()) {
    m_paper = printer.pageLayout().fullRectPixels(printer.resolution());
    m_area = printer.pageLayout().paintRectPixels(printer.resolution());
    double total = 0;
    for (int c = 0; c < grid.cells().Columns(); ++c)
        total += m_widths.emplace_back(grid.columnWidth(c));
    // Screen pixels become the same length on paper, unless the columns would not fit across.
    m_scale = printer.resolution() / static_cast<double>(std::max(grid.logicalDpiX(), 1));
    // Worked example: a 1200 dpi printer and a 96 dpi screen give 12.5; columns totalling 1000
    // grid pixels would need 12500 printer pixels, so an area 9000 wide lowers the scale to 9.
    if (total * m_scale > m_area.width()) m_scale = m_area.width() / total;
    // Kept in grid pixels so that row heights compare with it unscaled.
    m_pageHeight = m_area.height() / m_scale;
    // A pixel-sized font, so that the painter's scale alone sets its size on paper.
    m_font = grid.font();
    m_font.setPixelSize(std::max(QFontInfo(grid.font()).pixelSize(), 1));
    m_heights = std::make_unique<WrappedTextHeight>(m_font, &printer, kTextFlags);
    // The first page always starts at row 0, so even a grid of no rows ends with one page.
    m_starts.push_back(0);
    m_rowHeights.reserve(static_cast<std::size_t>(m_rows));
}

// The grid's own row height or the tallest wrapped cell text plus padding, whichever is larger,
// capped at a page so that every row fits on one page alone.
double GridPages::RowHeight(int row) {
    const GridModel& cells = m_grid->cells();
    double height = m_grid->rowHeight(row);
    for (int c = 0; c < cells.Columns(); ++c) {
        const std::string_view text = cells.Cell(row, c);
        if (text.empty()) continue;
        const int width =
            std::max(static_cast<int>(m_widths[static_cast<std::size_t>(c)]) - 2 * kCellPadding, 1);
        height = std::max(height,
                          static_cast<double>(m_heights->Height(text, width) + 2 * kCellPadding));
    }
    return std::min(height, m_pageHeight);
}

int GridPages::FoundPages() const {
    // While rows remain, the last started page may still grow, so it is not counted: starts {0,
    // 40} with 55 of 100 rows measured give 1, and all 100 measured give 2.
    return static_cast<int>(m_starts.size()) - (AllFound() ? 0 : 1);
}

bool GridPages::Find(int count) {
    while (FoundPages() < count && !AllFound() && GridAlive()) {
        const double height = RowHeight(m_measured);
        // The m_filled check keeps a row on an empty page rather than opening another empty page
        // before it.
        if (m_filled > 0 && m_filled + height > m_pageHeight) {
            m_starts.push_back(m_measured);
            m_filled = 0;
        }
        m_filled += height;
        // Paint reads these back, so rows are drawn at exactly the heights they were paged by.
        m_rowHeights.push_back(static_cast<float>(height));
        ++m_measured;
    }
    return FoundPages() >= count;
}

bool GridPages::FindFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (!AllFound() && GridAlive()) {
        // Each pass completes a page before the clock is checked, so a zero time still finds one
        // page.
        Find(FoundPages() + 1);
        if (std::chrono::steady_clock::now() >= end) break;
    }
    return AllFound();
}

void GridPages::Paint(QPainter& painter, int page) const {
    if (!GridAlive() || page < 0 || page >= FoundPages()) return;
    const GridModel& cells = m_grid->cells();
    const int first = m_starts[static_cast<std::size_t>(page)];
    // Only the last page when all rows are found, as an unfinished last page is never counted; it
    // then ends at the last row.
    const int end = static_cast<std::size_t>(page) + 1 < m_starts.size()
                        ? m_starts[static_cast<std::size_t>(page) + 1]
                        : m_measured;
    painter.save();
    // Scaled so that widths, heights and the font all stay in grid pixels.
    painter.scale(m_scale, m_scale);
    painter.setFont(m_font);
    QPen pen(Qt::black);
    pen.setWidthF(0);  // cosmetic: one device pixel, whatever the scale
    painter.setPen(pen);
    double y = 0;
    for (int r = first; r < end; ++r) {
        const double height = m_rowHeights[static_cast<std::size_t>(r)];
        double x = 0;
        for (std::size_t c = 0; c < m_widths.size(); ++c) {
            const QRectF cell(x, y, m_widths[c], height);
            painter.drawRect(cell);
            const std::string_view text = cells.Cell(r, static_cast<int>(c));
            if (!text.empty())
                painter.drawText(
                    cell.adjusted(kCellPadding, kCellPadding, -kCellPadding, -kCellPadding),
                    kTextFlags, ToQString(text));
            x += m_widths[c];
        }
        y += height;
    }
    painter.restore();
}
