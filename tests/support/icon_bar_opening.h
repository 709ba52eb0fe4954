#pragma once
// Opens the modify window the way the icon bar's "修改" does once its selection check has
// passed: modeless, a child window of the main window, centred over it.

#include "app/icon_bar.h"
#include "platform/forms/runtime.h"

namespace test_windows {

inline void OpenModifyWindowOverMainWindow() {
    LoadWindow("ModifyWindow", "MainWindow");
    MakeChildWindow("ModifyWindow", "MainWindow");
    CenterChildWindow("MainWindow", "ModifyWindow");
}

}  // namespace test_windows
