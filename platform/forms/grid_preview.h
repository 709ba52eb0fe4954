#pragma once
// The print preview of a grid: its pages one under another, each drawn when it comes into view.
// The first page is found when the window opens and the rest a slice at a time while the window
// stays live; nothing of a page is kept once drawn, and nothing at all once the window closes.

#include <QAbstractScrollArea>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class GridPages;
class GridView;
class QLabel;
class QPrinter;
class QSpinBox;

// The pages, at a zoom that fits their width until the user zooms.
class PreviewPages : public QAbstractScrollArea {
public:
    PreviewPages(const GridPages& pages, QWidget* parent);

    // The pages found so far changed.
    void PagesFound();
    int CurrentPage() const;  // from 0: the one at the top of the view
    void ShowPage(int page);
    void FitWidth();
    void Zoom(double factor);

    std::function<void()> onCurrentPage;
    std::function<void()> onFirstPageShown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double PageStep() const;  // a page and the gap after it, on screen
    void UpdateScrollBars();

    const GridPages& m_pages;
    double m_zoom = 0.1;  // screen pixels a printer pixel
    bool m_fitWidth = true;
    bool m_firstShown = false;
};

class GridPreview : public QDialog {
    Q_OBJECT
public:
    // The printer must outlive the window.
    GridPreview(const GridView& grid, QPrinter& printer, QWidget* parent);
    ~GridPreview() override;

    // Prints the grid on the preview's printer as it is set now, and closes once printed. The
    // window may be gone when it returns.
    bool PrintShown();
    bool Printed() const { return m_printed; }
    // Finds pages for another slice of time and shows them; true once every page is found. The
    // window's own timer calls it while pages remain.
    bool FindMorePages();

Q_SIGNALS:
    void FirstPageShown();

private:
    void HoldLargestCount();
    void ShowPageCount();
    void PrintThroughDialog();
    void ShowLastPage();

    QPointer<const GridView> m_grid;
    QPrinter& m_printer;
    std::unique_ptr<GridPages> m_pages;
    PreviewPages* m_view;
    QSpinBox* m_pageBox;
    QLabel* m_pageCount;
    QTimer m_finder;
    bool m_printed = false;
};

namespace runtime_detail {
// How long each slice of finding pages may hold the preview; at zero a slice finds one page, so
// that a test can step through them.
std::chrono::milliseconds& PreviewFindingSlice();
}  // namespace runtime_detail
