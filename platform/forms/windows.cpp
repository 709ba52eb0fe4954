// Windows: loading, events, closing, placement, and the screen.
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <utility>

#include "platform/forms/form_loader.h"
#include "platform/forms/prompt_hooks.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/runtime_internal.h"
#include "platform/forms/unit_kinds.h"

namespace runtime_detail {
namespace {

// Turns a window's Qt events into the program's window events.
class WindowEvents : public QObject {
public:
    WindowEvents(Text window, QObject* parent) : QObject(parent), m_window(std::move(window)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent()) return false;
        if (event->type() == QEvent::Resize) {
            if (const Handler* handler = FindWindowHandler(m_window, WindowEvent::SizeChanged))
                Dispatch(*handler);
        } else if (event->type() == QEvent::Close) {
            // A close from Qt is the user's; the program closes through UnloadWindow. Either way
            // the runtime decides the window's end.
            event->ignore();
            CloseWindow(m_window, true);
            return true;
        }
        return false;
    }

private:
    Text m_window;
};

// An owned window stays a framed window of its own. A modeless one is its owner's transient, so
// that the window manager keeps it over the owner while the user works in the owner; a modal one
// is kept over it already, its owner taking no input.
Qt::WindowFlags OwnedWindowFlags(const QWidget* window, bool modal) {
    return (window->windowFlags() & ~Qt::WindowType_Mask) | (modal ? Qt::Window : Qt::Dialog);
}

void ConnectUnitEvents(const Text& window, QWidget* widget) {
    for (QWidget* unitWidget : widget->findChildren<QWidget*>()) {
        const Text unit = FromQString(unitWidget->objectName());
        if (unit.empty()) continue;
        for (const UnitKind::EventSource& source : KindOf(unitWidget).Events()) {
            source.connect(unitWidget, [window, unit, unitWidget, event = source.event] {
                if (event == UnitEvent::ContentChanged) {
                    FireContentChanged(window, unit, unitWidget);
                } else if (const Handler* handler = FindUnitHandler(window, unit, event)) {
                    Dispatch(*handler);
                }
            });
        }
    }
}

}  // namespace

const Handler* FindWindowHandler(const Text& window, WindowEvent event) {
    const auto& handlers = state().windowHandlers;
    const auto byWindow = handlers.find(window);
    if (byWindow == handlers.end()) return nullptr;
    const auto found = byWindow->second.find(event);
    return found == byWindow->second.end() ? nullptr : &found->second;
}

const Handler* FindUnitHandler(const Text& window, const Text& unit, UnitEvent event) {
    const auto& handlers = state().unitHandlers;
    const auto byUnit = handlers.find({window, unit});
    if (byUnit == handlers.end()) return nullptr;
    const auto found = byUnit->second.find(event);
    return found == byUnit->second.end() ? nullptr : &found->second;
}

namespace {

// Runs an action once, when its window next becomes the active window.
class OnActivation : public QObject {
public:
    OnActivation(QWidget* window, QObject* context, std::function<void()> action)
        : QObject(context), m_window(window), m_action(std::move(action)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::WindowActivate) {
            m_window->removeEventFilter(this);
            deleteLater();
            m_action();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_action;
};

}  // namespace

void WhenWindowActive(QWidget* window, QObject* context, std::function<void()> action) {
    if (window->isActiveWindow()) {
        action();
        return;
    }
    new OnActivation(window, context, std::move(action));
    if (window->isVisible()) window->activateWindow();
}

QWidget* FindWindow(const Text& window) {
    auto& windows = state().windows;
    const auto found = windows.find(window);
    if (found == windows.end()) return nullptr;
    if (!found->second) {
        ForgetWindow(window);
        return nullptr;
    }
    return found->second.data();
}

void ForgetWindow(const Text& window) {
    state().windows.erase(window);
    if (auto flag = state().openFlags.find(window); flag != state().openFlags.end()) {
        *flag->second = false;
        state().openFlags.erase(flag);
    }
}

thread_local bool onWindowThread __attribute__((tls_model("initial-exec"))) = false;

void CheckWindowThreadSlow() {
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread())
        qFatal("a window-thread call of the runtime came from another thread");
    onWindowThread = true;
}

QWidget* FindUnitWidget(const Text& window, const Text& unit) {
    CheckWindowThread();
    QWidget* widget = FindWindow(window);
    if (widget == nullptr) throw RuntimeFault{5, "window " + window + " is not open"};
    if (unit.empty()) return widget;
    auto* found = widget->findChild<QWidget*>(ToQString(unit));
    if (found == nullptr) throw RuntimeFault{5, "window " + window + " has no unit " + unit};
    return found;
}

void CloseWindow(const Text& window, bool byUser) {
    QWidget* widget = FindWindow(window);
    if (widget == nullptr) return;
    if (byUser) {
        // Typing into the window is handled while its units still stand.
        RunOwedEdits();
        if (FindWindow(window) == nullptr) return;
        if (const Handler* handler = FindWindowHandler(window, WindowEvent::CloseRequest)) {
            state().closeRefused = false;
            Dispatch(*handler);
            if (std::exchange(state().closeRefused, false)) return;
        }
        widget = FindWindow(window);
        if (widget == nullptr || state().ending) return;
    }
    ForgetWindow(window);
    widget->hide();
    if (auto* loop = qvariant_cast<QEventLoop*>(widget->property("modalLoop"))) loop->exit(0);
    if (const Handler* handler = FindWindowHandler(window, WindowEvent::Destroyed))
        Dispatch(*handler);
    widget->deleteLater();
}

}  // namespace runtime_detail

using namespace runtime_detail;

void RegisterWindowHandler(const Text& window, WindowEvent event, Handler handler) {
    state().windowHandlers[window][event] = std::move(handler);
}

void RegisterUnitHandler(const Text& window, const Text& unit, UnitEvent event, Handler handler) {
    state().unitHandlers[{window, unit}][event] = std::move(handler);
}

void LoadWindow(const Text& window, const Text& parent, bool modal) {
    CheckWindowThread();
    ThrowIfEnding();
    if (QWidget* open = FindWindow(window)) {
        open->raise();
        open->activateWindow();
        return;
    }
    QWidget* widget = LoadForm(window);
    if (QWidget* owner = parent.empty() ? nullptr : FindWindow(parent))
        widget->setParent(owner, OwnedWindowFlags(widget, modal));
    if (modal) widget->setWindowModality(Qt::ApplicationModal);
    widget->installEventFilter(new WindowEvents(window, widget));
    state().windows[window] = widget;
    state().openFlags[window] = std::make_shared<bool>(true);
    std::erase_if(state().quickEdits, [&](const auto& edit) { return edit.first.first == window; });
    ConnectUnitEvents(window, widget);

    if (const Handler* handler = FindWindowHandler(window, WindowEvent::Created))
        Dispatch(*handler);
    ThrowIfEnding();
    // The created event may have closed the window already.
    QPointer<QWidget> shown = FindWindow(window);
    if (!shown) return;
    if (!shown->isVisible()) shown->show();
    if (const auto& shown_ = promptHooks().windowShown) shown_(window, modal);
    if (!modal) return;
    QEventLoop loop;
    shown->setProperty("modalLoop", QVariant::fromValue(&loop));
    RunLoop(loop);
    if (shown) shown->setProperty("modalLoop", QVariant());
    ThrowIfEnding();
}

void RefuseClose() { state().closeRefused = true; }

void UnloadWindow(const Text& window) {
    QWidget* widget = FindWindow(window);
    if (widget == nullptr) return;
    CloseWindow(window, false);
    ThrowIfEnding();
}

bool IsWindowLoaded(const Text& window) { return FindWindow(window) != nullptr; }

void MaximiseWindow(const Text& window) {
    FindUnitWidget(window, {})->showMaximized();
    ThrowIfEnding();
}

void MakeChildWindow(const Text& child, const Text& parent) {
    QWidget* inner = FindUnitWidget(child, {});
    QWidget* outer = FindUnitWidget(parent, {});
    // It stays a framed window that the user can close, owned by and kept over its parent;
    // its place counts within the parent's client area. A new owner hides a shown window and
    // may remake it on the screen, and a window manager given a window that shows, hides and
    // shows again at once may leave it unshown: a window owned already is left as it is.
    if (inner->parentWidget() != outer) {
        const bool shown = inner->isVisible();
        inner->setParent(outer, OwnedWindowFlags(inner, inner->isModal()));
        if (shown) inner->show();
    }
    inner->setProperty("childOf", QVariant::fromValue(outer));
}

namespace {

// A test's stand-in screen, or the primary screen.
QRect ScreenRect() {
    if (!state().standInScreen.isEmpty()) return state().standInScreen;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

}  // namespace

int GetScreenWidth() { return ScreenRect().width(); }
int GetScreenHeight() { return ScreenRect().height(); }
int GetScreenLeft() { return ScreenRect().x(); }
int GetScreenTop() { return ScreenRect().y(); }
