#include "app/notice_window.h"

#include <algorithm>

#include "platform/forms/runtime.h"

namespace {

const Text kNoticeWindow = "NoticeWindow";

// Truncated toward zero as the figures were computed in double precision.
int Inset(int screen, double margin) { return static_cast<int>(screen - margin); }

}  // namespace

void InitNoticeWindow() {
    const Unit window(kNoticeWindow);
    const int screenWidth = GetScreenWidth();
    const int screenHeight = GetScreenHeight();
    // The corner is the primary screen's, wherever it lies on the desktop; on a screen too small
    // for the corner figures the window is kept inside, its top-left corner first.
    const int top = GetScreenTop() + std::max(0, std::min(Inset(screenHeight, 293.0),
                                                          screenHeight - window.Height()));
    const int left = GetScreenLeft() +
                     std::max(0, std::min(Inset(screenWidth, 269.0), screenWidth - window.Width()));
    window.SetTop(top);
    window.SetLeft(left);
}

void BindNoticeWindowHandlers() {
    RegisterWindowHandler(kNoticeWindow, WindowEvent::Created, InitNoticeWindow);
}
