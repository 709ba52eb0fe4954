// The grid handle's operations.
#include "platform/forms/grid_print.h"
#include "platform/forms/grid_view.h"
#include "platform/forms/handle_target.h"
#include "platform/forms/unit_handles.h"

using namespace runtime_detail;

namespace {

// The numbers the program passes: 1 and 2 set a range of cells read-only or editable, and 4 is the
// only list mode accepted.
constexpr int kReadOnlyCells = 1;
constexpr int kEditableCells = 2;
constexpr int kPickListMode = 4;

}  // namespace

Grid::Grid(const Text& window, const Text& unit) : UnitHandle(window, unit, "grid", Is<GridView>) {}

// The counts include the title row, row 0.
int Grid::RowCount() const { return Resolve<GridView>(*m_target)->cells().Rows(); }

void Grid::SetRowCount(int rows) const { Resolve<GridView>(*m_target)->SetRowCount(rows); }

int Grid::ColumnCount() const { return Resolve<GridView>(*m_target)->cells().Columns(); }

void Grid::SetColumnCount(int columns) const {
    Resolve<GridView>(*m_target)->SetColumnCount(columns);
}

void Grid::SetCell(int row, int column, const Text& text) const {
    Resolve<GridView>(*m_target)->cells().SetCell(row, column, text);
}

Text Grid::Cell(int row, int column) const {
    return Text(Resolve<GridView>(*m_target)->cells().Cell(row, column));
}

void Grid::SetCells(int top, int left, const ListRows& rows) const {
    Resolve<GridView>(*m_target)->cells().SetCells(top, left, rows);
}

void Grid::ApplyRangeSetting(int top, int left, int bottom, int right, int value) const {
    auto* grid = Resolve<GridView>(*m_target);
    // Any other setting is a runtime fault with code 5 that names the window, the unit and the
    // value; the model clips the block to the grid.
    if (value != kEditableCells && value != kReadOnlyCells)
        throw RuntimeFault{
            5, m_target->window + "." + m_target->unit + ": cell setting " + std::to_string(value)};
    grid->cells().SetReadOnly(top, left, bottom, right, value == kReadOnlyCells);
}

void Grid::AddListText(const Text& text) const { Resolve<GridView>(*m_target)->AddListText(text); }

void Grid::ApplyColumnList(int column, int mode) const {
    auto* grid = Resolve<GridView>(*m_target);
    // Any mode other than 4 is a runtime fault with code 5, raised before the column is touched.
    if (mode != kPickListMode)
        throw RuntimeFault{
            5, m_target->window + "." + m_target->unit + ": list mode " + std::to_string(mode)};
    grid->ApplyColumnList(column);
}

void Grid::EndListText() const { Resolve<GridView>(*m_target)->EndListText(); }

void Grid::WhenColumnListNeeded(int column, std::function<void(const Grid&)> build) const {
    // The routine captures a copy of this handle, so it still names the same window and unit after
    // the caller's handle is gone.
    Resolve<GridView>(*m_target)->ApplyColumnListLater(
        column, [grid = *this, build = std::move(build)] { build(grid); });
}

bool Grid::Print() const {
    const bool printed = PrintGrid(*Resolve<GridView>(*m_target));
    // When ThrowIfEnding throws, the result of printing is not returned.
    ThrowIfEnding();
    return printed;
}

int Grid::ShowPrintPreview() const {
    const int printed = ShowGridPrintPreview(*Resolve<GridView>(*m_target));
    // As with Print, the count is returned only if ThrowIfEnding does not throw.
    ThrowIfEnding();
    return printed;
}
