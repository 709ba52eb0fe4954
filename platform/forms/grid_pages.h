#pragma once
// A grid on paper: every row and column as a table, cell texts wrapped within their columns, grid
// lines, columns scaled to the page width, pages broken between rows. The pages are found row by
// row only as far as they are asked for, and each is drawn on its own, so that neither a preview
// nor a print holds more than the page at hand.

#include <QFont>
#include <QPointer>
#include <QRectF>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/forms/wrapped_text_height.h"

class GridView;
class QPainter;
class QPrinter;

class GridPages {
public:
    // For the printer's page layout and resolution as they are now; the grid must not change
    // while the pages are in use.
    GridPages(const GridView& grid, const QPrinter& printer);

    // Finds pages until count of them are complete or the rows have run out; false when the grid
    // has fewer pages. A grid of no rows has one, empty page.
    bool Find(int count);
    // Finds pages for about the time given; true once every page is found.
    bool FindFor(std::chrono::milliseconds time);
    bool AllFound() const { return m_measured == m_rows; }
    // The pages whose rows are all known.
    int FoundPages() const;
    int Rows() const { return m_rows; }
    int RowsFound() const { return m_measured; }
    // False once the grid has gone.
    bool GridAlive() const { return !m_grid.isNull(); }

    // The paper and the printable area on it, in the printer's pixels.
    QRectF Paper() const { return m_paper; }
    QRectF PrintableArea() const { return m_area; }
    // Draws a found page (from 0) with the painter's origin at the printable area's top left, in
    // the printer's pixels.
    void Paint(QPainter& painter, int page) const;

private:
    double RowHeight(int row);

    QPointer<const GridView> m_grid;
    int m_rows = 0;
    std::vector<double> m_widths;
    QRectF m_paper;
    QRectF m_area;
    double m_scale = 1;       // from the grid's pixels to the printer's
    double m_pageHeight = 0;  // in the grid's pixels
    QFont m_font;
    std::unique_ptr<WrappedTextHeight> m_heights;

    int m_measured = 0;         // rows whose height is known
    double m_filled = 0;        // of the last page, by the rows measured
    std::vector<int> m_starts;  // each page's first row
    std::vector<float> m_rowHeights;
};
