#pragma once
// Typed handles on units, for handlers that make many calls on one unit. A handle finds its unit
// once, when it is made, and keeps a guarded reference to it: each call then costs a check and a
// call. A handle is made on the instance of the window that is open at that moment; once that
// instance has closed, every use of the handle raises the runtime's fault report (code 5) and
// abandons the running handler, even when a window of the same name has opened since. Making a
// handle on a missing unit or a unit of another kind is the same fault.
//
// Items, columns and rows count from 0; -1 stands for "no item". Window thread only.

#include <functional>
#include <memory>

#include "platform/forms/list_rows.h"
#include "platform/forms/runtime.h"

namespace runtime_detail {
struct HandleTarget;
}

// Tells whether the instance of a window that was open when the guard was taken is still open.
class WindowGuard {
public:
    WindowGuard() = default;
    // On the window's open instance; a guard on a window that is not open is never open.
    explicit WindowGuard(const Text& window);
    bool IsOpen() const;

private:
    std::shared_ptr<runtime_detail::HandleTarget> m_target;
};

class UnitHandle {
public:
    // Whether the window instance of the unit is still open.
    bool IsOpen() const;
    const Text& window() const;
    const Text& name() const;

    void Repaint() const;  // paints it now, not at the next turn of the event loop
    void Focus() const;
    bool Disabled() const;
    void SetDisabled(bool disabled) const;
    bool Visible() const;
    void SetVisible(bool visible) const;

protected:
    UnitHandle(const Text& window, const Text& unit, const char* kind,
               bool (*matches)(const void* widget));
    std::shared_ptr<runtime_detail::HandleTarget> m_target;
};

// The window itself.
class WindowHandle : public UnitHandle {
public:
    explicit WindowHandle(const Text& window);
    Text Caption() const;
    void SetCaption(const Text& caption) const;
    void SetAlwaysOnTop(bool onTop) const;  // the window stays shown and keeps its place
    // The name of the window's unit whose tag (the "tag" property in its layout) is tag; the
    // fault report (code 5) when none has it.
    Text UnitByTag(const Text& tag) const;
};

// A list view in report view: columns, rows of cell texts, optional check boxes.
class ListView : public UnitHandle {
public:
    ListView(const Text& window, const Text& unit);
    // Empties the list without running its selection-changed handler; no item is current after.
    void DeleteAllItems() const;
    // Appends an empty item and gives its index.
    int InsertItem() const;
    // Out-of-range items or columns are ignored on write and read as the empty text, so a read
    // of item -1 (no item current) gives "".
    void SetCellText(int item, int column, const Text& text) const;
    Text CellText(int item, int column) const;
    int ItemCount() const;
    // Every item's cells as they are now, without copying them; later changes of the list leave
    // the snapshot as it was.
    ListRows Rows() const;
    int ColumnCount() const;
    Text ColumnTitle(int column) const;
    int CurrentItem() const;  // -1 for none
    void SetCurrentItem(int item) const;
    bool Checked(int item) const;
    void SetChecked(int item, bool checked) const;
    void EnsureVisible(int item) const;
};

// A list box of one-line items.
class ListBox : public UnitHandle {
public:
    ListBox(const Text& window, const Text& unit);
    int AddItem(const Text& text) const;  // appends; gives its index
    void Clear() const;
    int ItemCount() const;
    Text ItemText(int item) const;  // "" outside the items
    int CurrentItem() const;
    void SetCurrentItem(int item) const;
};

class ComboBox : public UnitHandle {
public:
    ComboBox(const Text& window, const Text& unit);
    int AddItem(const Text& text) const;
    void Clear() const;
    int ItemCount() const;
    Text ItemText(int item) const;  // "" for -1 and outside the items
    // -1 while nothing is picked (a placeholder shows then).
    int CurrentItem() const;
    void SetCurrentItem(int item) const;
    Text Content() const;  // the text shown, or typed in an editable combo
    void SetContent(const Text& text) const;
    void DropDown() const;
};

class TabControl : public UnitHandle {
public:
    TabControl(const Text& window, const Text& unit);
    int CurrentPage() const;
    void SetCurrentPage(int page) const;
};

class EditBox : public UnitHandle {
public:
    EditBox(const Text& window, const Text& unit);
    Text Content() const;
    void SetContent(const Text& text) const;
    // The most bytes of program text the user can type or paste (0: no limit). Only whole
    // characters go in: a character that would pass the limit is refused.
    int MaxBytes() const;
    void SetMaxBytes(int bytes) const;
};

class DateBox : public UnitHandle {
public:
    // Every date box takes the days from FirstDay to LastDay, both included, at any time of day,
    // and no other: a value outside them would be set to the nearer end, so callers check with
    // Takes first.
    static DateTime FirstDay();
    static DateTime LastDay();
    static bool Takes(const DateTime& value);

    DateBox(const Text& window, const Text& unit);
    DateTime Value() const;
    void SetValue(const DateTime& value) const;
    // A further date-time the box keeps beside its value; it changes neither the value nor what
    // the box shows, and raises no event.
    DateTime ExtraDateTime() const;
    void SetExtraDateTime(const DateTime& value) const;
};

// A grid of text cells. Row 0 is the title row: the program writes it like any other row, and it
// counts in the row count, but the user can neither edit it nor move into it.
class Grid : public UnitHandle {
public:
    Grid(const Text& window, const Text& unit);
    int RowCount() const;
    // A larger count appends empty rows; a smaller one drops rows from the end.
    void SetRowCount(int rows) const;
    int ColumnCount() const;
    void SetColumnCount(int columns) const;
    void SetCell(int row, int column, const Text& text) const;
    Text Cell(int row, int column) const;  // "" outside the grid
    // Every item of rows into the grid from row top on, its cells from column left on, as far as
    // the grid reaches; the grid shares the rows instead of copying them.
    void SetCells(int top, int left, const ListRows& rows) const;
    // One cell setting for the block of cells, both corners included: 1 read-only text cells,
    // 2 text cells the user may type into (the setting the edit and print windows give every
    // cell, record rows included).
    void ApplyRangeSetting(int top, int left, int bottom, int right, int value) const;
    // A column's pick list: add texts to the pending list, give it to a column, then end it so
    // that the next column starts empty. The column's cells below row 0 then offer the texts and
    // still take typed text.
    void AddListText(const Text& text) const;
    void ApplyColumnList(int column, int mode) const;
    void EndListText() const;
    // Leaves the column's pick list for later: build runs once, the first time one of the
    // column's cells needs its list, and gives the column its list there through the calls
    // above, with a pending list of its own.
    void WhenColumnListNeeded(int column, std::function<void(const Grid&)> build) const;
    // Prints every row and column, through the print dialog; false when nothing was printed. A
    // print that runs for more than a moment shows its progress and can be cancelled.
    bool Print() const;
    // Shows the same in a print preview window; gives 1 when it was printed from there, else 0.
    int ShowPrintPreview() const;
};

// How a wait with events ended.
enum class WaitEnd { Done, TimedOut, WindowClosed };

// Handles window events as they come and sleeps between them, until done() holds, timeoutMs
// milliseconds have passed (a negative time-out never passes) or the guarded window has closed.
// done() is tested first, and again after each event or wake. The end of the program unwinds
// through the wait.
WaitEnd WaitWithEvents(const std::function<bool()>& done, int timeoutMs,
                       const WindowGuard& window = {});
// Wakes the window thread's wait so that it tests its condition again. Safe from any thread.
void WakeWindowThread();
