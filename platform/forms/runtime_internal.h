#pragma once
// The runtime's shared state and plumbing; for platform sources only.

#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/forms/runtime.h"

class QDialog;

namespace runtime_detail {

// Thrown by EndProgram; caught where the runtime runs program code.
struct ProgramEnd {};
struct RuntimeFault {
    int code;
    Text detail;
};

// A content-changed handler not yet run for keys the event loop has handed to a unit.
struct OwedEdit {
    Text window;
    Text unit;
    QPointer<QWidget> widget;
    std::shared_ptr<bool> open;  // the window's open flag when the edit was owed
};

// How long a user's typing in the runtime's own loop must pause before an owed handler runs:
// longer than the gap between keys of steady typing, so a word typed over a slow list refreshes
// it once, and short enough that the list still seems to follow the typing.
constexpr std::chrono::milliseconds kTypingPause{200};
// A handler that ran within this keeps up with typing, so its unit's next edit need not wait for
// a pause: a small list follows every key.
constexpr std::chrono::milliseconds kQuickHandler{50};

// A runtime loop that is handing out input: how many handlers ran when it began, and whether it
// is the program's or a modal window's own loop, where an owed edit waits for the typing to pause.
struct RunningLoop {
    int handlersAtStart = 0;
    bool waitsForPause = false;
};

struct State {
    std::map<Text, std::map<WindowEvent, Handler>> windowHandlers;
    std::map<std::pair<Text, Text>, std::map<UnitEvent, Handler>> unitHandlers;
    std::map<Text, QPointer<QWidget>> windows;
    // One flag per open window instance, shared with the handles and guards taken on it; the
    // window's close clears it.
    std::map<Text, std::shared_ptr<bool>> openFlags;
    bool closeRefused = false;  // set by RefuseClose inside a close-request handler
    std::vector<QEventLoop*> loops;
    Handler exitRoutine;
    bool ending = false;
    QRect standInScreen;  // a test's stand-in screen; empty means the real one
    // Input comes from the queue when the innermost running loop has started no handler yet.
    int handlersRunning = 0;
    std::vector<RunningLoop> runningLoops;
    std::chrono::milliseconds typingPause = kTypingPause;  // a test may lengthen it
    std::vector<OwedEdit> owedEdits;
    // Units of open windows whose content-changed handler last ran quickly; a unit not yet
    // handled since its window opened counts as slow.
    std::map<std::pair<Text, Text>, bool> quickEdits;
    std::chrono::milliseconds quickHandler = kQuickHandler;  // a test may make every one slow
};
State& state();

// Runs program code from the runtime: the program's end and runtime faults stop there.
void Dispatch(const Handler& handler);
// A unit's content changed: its handler runs now, or is owed when the change came from queued
// input, since further keys may be waiting behind it (typed_edits.cpp).
void FireContentChanged(const Text& window, const Text& unit, QWidget* widget);
// Runs the owed content-changed handlers, once each for the unit's latest content.
void RunOwedEdits();
// After anything that may have run handlers: an ended program unwinds its caller too.
void ThrowIfEnding();
// Runs a nested loop that the program's end quits.
void RunLoop(QEventLoop& loop);
// Shows dialog application-modal and waits until it finishes, or is deleted with the window it
// sits over; shown runs once the dialog shows, before the wait.
void RunModal(QDialog* dialog, const std::function<void()>& shown = {});

const Handler* FindWindowHandler(const Text& window, WindowEvent event);
const Handler* FindUnitHandler(const Text& window, const Text& unit, UnitEvent event);

QWidget* FindWindow(const Text& window);  // nullptr when not open
// Drops a window from the open ones; handles and guards taken on it see it closed.
void ForgetWindow(const Text& window);
// The runtime's window-thread calls come from the window thread only. Handle calls make this check
// millions of times in a refill, so the known window thread is compared first.
extern thread_local bool onWindowThread __attribute__((tls_model("initial-exec")));
void CheckWindowThreadSlow();
inline void CheckWindowThread() {
    if (!onWindowThread) [[unlikely]]
        CheckWindowThreadSlow();
}
// The unit's widget; a missing window or unit is a fault.
QWidget* FindUnitWidget(const Text& window, const Text& unit);
// A unit not hidden itself counts as visible even before its window shows, as in a window's
// created handler.
inline bool IsUnitVisible(const QWidget* widget) {
    return widget->isVisible() || (!widget->isHidden() && !widget->isWindow());
}

// Runs action now when window is the active window, else once it has become so (asking for it),
// unless context is gone by then. A popup opened over a window that has not yet got the keyboard
// takes the activation, and the window then never gets the keyboard.
void WhenWindowActive(QWidget* window, QObject* context, std::function<void()> action);
// Closes a window: the close-request event only when the user asked, then the destroyed event.
void CloseWindow(const Text& window, bool byUser);
void ShowFault(const RuntimeFault& fault);

}  // namespace runtime_detail
