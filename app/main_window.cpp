#include "app/main_window.h"

#include "platform/forms/runtime.h"

namespace {
const Text kMainWindow = "MainWindow";
}

void InitMainWindow() { MaximiseWindow(kMainWindow); }

void ResizeMainWindow() {
    Unit(kMainWindow, "菜单项").SetWidth(GetScreenWidth());
    Unit(kMainWindow, "分组框3").SetWidth(GetScreenWidth());
    Unit(kMainWindow, "超级列表框1").SetWidth(GetScreenWidth());
}

void BindMainWindowHandlers() {
    RegisterWindowHandler(kMainWindow, WindowEvent::Created, InitMainWindow);
    RegisterWindowHandler(kMainWindow, WindowEvent::SizeChanged, ResizeMainWindow);
    RegisterWindowHandler(kMainWindow, WindowEvent::Destroyed, EndProgram);
}
