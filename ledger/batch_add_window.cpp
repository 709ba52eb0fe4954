#include "ledger/batch_add_window.h"

#include <memory_resource>
#include <string_view>
#include <unordered_set>

#include "app/globals.h"
#include "ledger/entry_buffer.h"
#include "ledger/save_record.h"
#include "platform/forms/unit_handles.h"

namespace {

const Text kGridUnit = "高级表格1";
constexpr int kColumns = 8;  // the seven texts, then the date
constexpr int kDateColumn = 7;
constexpr int kEditableCells = 2;
constexpr int kPickListMode = 4;

Text ColumnTitle(int column) {
    return column == kDateColumn ? kLedgerDateField
                                 : kLedgerTextFields[static_cast<std::size_t>(column)];
}

Texts RowCells(const Grid& grid, int row) {
    Texts cells;
    for (int c = 0; c < kColumns; ++c) cells.push_back(grid.Cell(row, c));
    return cells;
}

bool IsBlank(const Texts& cells) {
    for (const Text& cell : cells)
        if (!cell.empty()) return false;
    return true;
}

// One grid row into EntryBuffer and through SaveRecord; true when stored. An empty date cell
// stands for today. A date that cannot be read is refused here: it would otherwise be stored as
// the zero date without a word.
bool SaveBatchRow(int row, const Texts& cells) {
    DateTime date = GetCurrentDateTime();
    if (!TrimBlanks(cells[kDateColumn]).empty()) {
        const std::optional<DateTime> read = ReadDateTime(cells[kDateColumn]);
        if (!read) {
            ShowMessageBox("第" + ToText(row) + "行的日期无法识别：" + cells[kDateColumn]);
            return false;
        }
        date = *read;
    }
    // The buffer's date box would move it to the nearest date it takes, without a word.
    if (!DateBox::Takes(date)) {
        ShowMessageBox("第" + ToText(row) + "行的日期超出本软件能处理的范围（" + EntryDateRange() +
                       "）：" + cells[kDateColumn]);
        return false;
    }
    LedgerRecord record;
    for (std::size_t c = 0; c < record.texts.size(); ++c) record.texts[c] = cells[c];
    record.date = date;
    // The buffer takes the calendar date only: a stored time of day would keep the record from
    // ever being selected, modified or deleted again.
    WriteEntryBuffer(record);
    return SaveRecord();
}

Text RowNumbers(const std::vector<int>& rows) {
    if (rows.empty()) return "无";
    Text text = "第";
    for (std::size_t i = 0; i < rows.size(); ++i) text += (i ? "、" : "") + ToText(rows[i]);
    return text + "行";
}

// The kept rows become the record rows, in their order.
void KeepOnlyRows(const Grid& grid, const std::vector<Texts>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < kColumns; ++c)
            grid.SetCell(static_cast<int>(i) + 1, c, rows[i][static_cast<std::size_t>(c)]);
    grid.SetRowCount(static_cast<int>(rows.size()) + 1);
}

}  // namespace

void InitBatchAddWindow() {
    const Grid grid(kBatchAddWindow, kGridUnit);
    for (int c = 0; c < kColumns; ++c) grid.SetCell(0, c, ColumnTitle(c));
    grid.ApplyRangeSetting(0, 0, grid.RowCount() - 1, kColumns - 1, kEditableCells);

    // The list as it shows now: each row saved from this window refreshes it.
    const ListRows listed = ListView(kMainWindow, kLedgerList).Rows();
    for (int k = 0; k < kColumns; ++k) {
        // Nobody sees a column's list before its cell opens, and over a big ledger building all
        // eight would hold the window for seconds: each is built when first needed.
        grid.WhenColumnListNeeded(k, [listed, k](const Grid& grid) {
            // A set of the texts seen: searching the growing list instead takes quadratic time.
            // Its nodes, a million for a column of waybills, come from one arena and go at once.
            std::pmr::monotonic_buffer_resource nodes;
            std::pmr::unordered_set<std::string_view> seen(&nodes);
            seen.reserve(static_cast<std::size_t>(listed.ItemCount()));
            for (int i = 0; i < listed.ItemCount(); ++i) {
                const std::string_view text = listed.CellText(i, k);
                if (!seen.insert(text).second) continue;
                grid.AddListText(Text(text));
            }
            grid.ApplyColumnList(k, kPickListMode);
            grid.EndListText();
        });
    }
}

void AddGridRow() {
    const Grid grid(kBatchAddWindow, kGridUnit);
    grid.SetRowCount(grid.RowCount() + 1);
}

void SaveBatchRows() {
    const Grid grid(kBatchAddWindow, kGridUnit);
    EditMode = "添加";
    std::vector<int> stored;
    std::vector<int> refused;
    std::vector<Texts> refusedCells;
    for (int r = 1; r < grid.RowCount(); ++r) {
        Texts cells = RowCells(grid, r);
        if (SaveBatchRow(r, cells)) {
            stored.push_back(r);
        } else if (!IsBlank(cells)) {
            refused.push_back(r);
            refusedCells.push_back(std::move(cells));
        }
    }
    if (refused.empty()) {
        UnloadWindow(kBatchAddWindow);
        return;
    }
    // Closing now would lose what the user typed into the refused rows.
    KeepOnlyRows(grid, refusedCells);
    ShowMessageBox("已保存：" + RowNumbers(stored) + "。未保存：" + RowNumbers(refused) +
                       "，已留在表格中，请改正后再保存。",
                   kWarningMessage, "批量添加");
}
