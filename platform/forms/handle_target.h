#pragma once
// What a unit handle holds; for platform sources only.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/forms/runtime_internal.h"

namespace runtime_detail {

struct HandleTarget {
    Text window;
    Text unit;
    QPointer<QWidget> widget;
    std::shared_ptr<bool> open;  // the window instance's flag

    bool IsOpen() const { return open && *open && widget; }
};

[[noreturn]] void RaiseClosedWindowFault(const HandleTarget& target);

// A handle's kind test: whether the widget is a W.
template <typename W>
bool Is(const void* widget) {
    return qobject_cast<const W*>(static_cast<const QWidget*>(widget)) != nullptr;
}

// The handle's widget as W; the fault report (code 5) once its window instance has closed.
template <typename W>
inline W* Resolve(const HandleTarget& target) {
    CheckWindowThread();
    if (!target.IsOpen()) [[unlikely]]
        RaiseClosedWindowFault(target);
    return static_cast<W*>(target.widget.data());
}

// A handle's target on the open instance of window; a missing unit, or one that matches fails,
// is the fault report (code 5).
std::shared_ptr<HandleTarget> MakeHandleTarget(const Text& window, const Text& unit,
                                               const char* kind,
                                               bool (*matches)(const void* widget));

}  // namespace runtime_detail
