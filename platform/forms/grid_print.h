#pragma once
// Printing a grid and its print preview. A print that runs longer than a moment shows a progress
// window whose cancel stops it; a cancelled or failed print to a file leaves no file behind (it is
// written aside and put in place once whole, through links, with the permissions of the file it
// replaces). For platform sources only.

#include <chrono>

#include "platform/text/text.h"

class GridView;
class QPrinter;
class QWidget;

// Through the print dialog (or the test hook that answers it); true when printed. The grid may be
// gone when these return: callers check before touching it again.
bool PrintGrid(GridView& grid);
// A print preview window; 1 when it was printed from there, else 0.
int ShowGridPrintPreview(GridView& grid);

// Asks the user (or the test hook that answers him) for the printer and its settings; false when
// he cancels.
bool AskForPrinter(QWidget* parent, QPrinter& printer, const Text& document);
// Prints every page the printer's page range asks for; false when nothing was printed, after
// telling the user why unless he cancelled. The grid may be gone when it returns.
bool PrintGridPages(const GridView& grid, QPrinter& printer);

// What a print of the grid is called: the title of the window its window belongs to (its own
// when none), and the day.
Text GridDocumentName(const GridView& grid);

namespace runtime_detail {
// How long a print runs before its progress window shows; a test may shorten it.
std::chrono::milliseconds& PrintProgressDelay();
}  // namespace runtime_detail
