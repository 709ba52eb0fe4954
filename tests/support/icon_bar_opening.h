#pragma once
// Opens the modify window the way the icon bar's "修改" does once its selection check has
// passed: modeless, a child window of the main window, centred over it.

#include "platform/forms/runtime.h"

namespace test_windows {

inline void OpenModifyWindowOverMainWindow() {
    LoadWindow("ModifyWindow", "MainWindow");
    MakeChildWindow("ModifyWindow", "MainWindow");
    const Unit outer("MainWindow");
    const Unit inner("ModifyWindow");
    inner.Move(static_cast<int>(outer.Width() / 2.0 - inner.Width() / 2.0),
               static_cast<int>(outer.Height() / 2.0 - inner.Height() / 2.0));
    inner.SetVisible(true);
}

}  // namespace test_windows
