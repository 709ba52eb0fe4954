// Keys typed faster than a content-changed handler runs. While a runtime loop hands queued input
// to a unit, the unit's handler is owed instead of run, and it runs once for the latest content
// before anything else can see the difference: before any other handler, before input reaches
// another unit, when the loop comes round to the queue's end, and before the runtime returns from
// handling pending events. A change that program code makes runs its handler at once.
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <utility>

#include "platform/forms/runtime_internal.h"

namespace runtime_detail {
namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::TouchBegin:
            return true;
        default:
            return false;
    }
}

// Sees input before it is delivered, and takes the marker posted behind the input that was
// queued when an edit was first owed.
class OwedEditsRunner : public QObject {
public:
    using QObject::QObject;

    static OwedEditsRunner* Instance() {
        static QPointer<OwedEditsRunner> runner;
        if (!runner) {
            runner = new OwedEditsRunner(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(runner);
        }
        return runner;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (state().owedEdits.empty() || !watched->isWidgetType() || !IsUserInput(event->type()))
            return false;
        const auto* target = static_cast<QWidget*>(watched);
        // More typing into an owed unit keeps it owed; input anywhere else may read what its
        // handler would have shown.
        const bool intoOwedUnit =
            std::ranges::any_of(state().owedEdits, [target](const OwedEdit& edit) {
                return edit.widget && (edit.widget == target || edit.widget->isAncestorOf(target));
            });
        if (!intoOwedUnit) RunOwedEdits();
        return false;
    }

protected:
    void customEvent(QEvent*) override { RunOwedEdits(); }
};

bool InputFromQueue() {
    const State& s = state();
    return !s.loopHandlers.empty() && s.loopHandlers.back() == s.handlersRunning;
}

}  // namespace

void FireContentChanged(const Text& window, const Text& unit, QWidget* widget) {
    const Handler* handler = FindUnitHandler(window, unit, UnitEvent::ContentChanged);
    if (handler == nullptr) return;
    State& s = state();
    const auto sameUnit = [&](const OwedEdit& edit) {
        return edit.window == window && edit.unit == unit;
    };
    if (!InputFromQueue()) {
        std::erase_if(s.owedEdits, sameUnit);  // this run covers it
        Dispatch(*handler);
        return;
    }
    if (std::ranges::any_of(s.owedEdits, sameUnit)) return;
    if (s.owedEdits.empty()) {
        OwedEditsRunner* runner = OwedEditsRunner::Instance();
        QCoreApplication::postEvent(runner, new QEvent(QEvent::User));
    }
    const auto open = s.openFlags.find(window);
    s.owedEdits.push_back(
        {window, unit, widget, open == s.openFlags.end() ? nullptr : open->second});
}

void RunOwedEdits() {
    // Taken out first: the handlers run through Dispatch, which comes back here.
    const std::vector<OwedEdit> edits = std::exchange(state().owedEdits, {});
    for (const OwedEdit& edit : edits) {
        if (!edit.widget || !edit.open || !*edit.open) continue;
        if (const Handler* handler =
                FindUnitHandler(edit.window, edit.unit, UnitEvent::ContentChanged))
            Dispatch(*handler);
    }
}

}  // namespace runtime_detail
