#pragma once
// Units inside tab pages. A tab control draws its pages smaller than itself by its tab bar and
// frame, and a layout may place a unit past that: the unit's last lines and its scroll bar's far
// arrow would then lie where no scrolling brings them.

class QWidget;

namespace runtime_detail {

// From now on each unit of the window's tab pages is fitted to its page as the page is sized:
// shortened and narrowed to end at the page's edges, never grown past the rectangle its layout
// or the program gave it, which it takes back when its page grows.
void FitUnitsToTabPages(QWidget* window);

}  // namespace runtime_detail
