// Keys typed faster than a content-changed handler runs. While a runtime loop hands queued input
// to a unit, the unit's handler is owed instead of run, and it runs once for the latest content
// before anything else can see the difference: before any other handler, before input reaches
// another unit, and before the runtime returns from handling pending events. In the program's and
// modal windows' own loops it waits for the user's typing into the unit to pause, unless the
// handler kept up with typing last time; elsewhere it runs when the loop comes round to the
// queue's end. A change that program code makes runs its handler at once.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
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

// Posted behind the input queued when an edit was first owed.
constexpr auto kQueueEnd = QEvent::User;
// Posted when the typing seemed to pause; input queued before it still counts as typing.
constexpr auto kPauseEnd = static_cast<QEvent::Type>(QEvent::User + 1);

struct PauseEnd : QEvent {
    explicit PauseEnd(quint64 inputs) : QEvent(kPauseEnd), inputs(inputs) {}
    quint64 inputs;
};

QPointer<class OwedEditsRunner>& Runner() {
    static QPointer<OwedEditsRunner> runner;
    return runner;
}

// Sees input before it is delivered, waits for typing to pause, and takes the markers posted
// behind the input.
class OwedEditsRunner : public QObject {
public:
    explicit OwedEditsRunner(QObject* parent) : QObject(parent) {
        m_pause.setSingleShot(true);
        connect(&m_pause, &QTimer::timeout, this,
                [this] { QCoreApplication::postEvent(this, new PauseEnd(m_inputs)); });
    }

    static OwedEditsRunner* Instance() {
        QPointer<OwedEditsRunner>& runner = Runner();
        if (!runner) {
            runner = new OwedEditsRunner(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(runner);
        }
        return runner;
    }

    // Waits again for the typing to pause, counting from now.
    void AwaitPause() {
        m_waiting = true;
        ++m_inputs;
        m_pause.start(state().typingPause);
    }
    void StopWaiting() {
        m_waiting = false;
        m_pause.stop();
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
        if (!intoOwedUnit) {
            RunOwedEdits();
        } else if (m_waiting) {
            AwaitPause();
        }
        return false;
    }

protected:
    void customEvent(QEvent* event) override {
        if (event->type() == kPauseEnd &&
            (!m_waiting || static_cast<PauseEnd*>(event)->inputs != m_inputs))
            return;
        RunOwedEdits();
    }

private:
    QTimer m_pause;
    bool m_waiting = false;
    quint64 m_inputs = 0;  // input into the owed unit so far, to tell a pause from a lull
};

// Runs a unit's content-changed handler and notes whether it kept up with typing.
void RunContentHandler(const Text& window, const Text& unit, const Handler& handler) {
    const auto start = std::chrono::steady_clock::now();
    Dispatch(handler);
    state().quickEdits[{window, unit}] =
        std::chrono::steady_clock::now() - start < state().quickHandler;
}

bool IsQuick(const Text& window, const Text& unit) {
    const auto found = state().quickEdits.find({window, unit});
    return found != state().quickEdits.end() && found->second;
}

const RunningLoop* LoopGivingInput() {
    const State& s = state();
    if (s.runningLoops.empty() || s.runningLoops.back().handlersAtStart != s.handlersRunning)
        return nullptr;
    return &s.runningLoops.back();
}

}  // namespace

void FireContentChanged(const Text& window, const Text& unit, QWidget* widget) {
    const Handler* handler = FindUnitHandler(window, unit, UnitEvent::ContentChanged);
    if (handler == nullptr) return;
    State& s = state();
    const auto sameUnit = [&](const OwedEdit& edit) {
        return edit.window == window && edit.unit == unit;
    };
    const RunningLoop* loop = LoopGivingInput();
    if (loop == nullptr) {
        std::erase_if(s.owedEdits, sameUnit);  // this run covers it
        RunContentHandler(window, unit, *handler);
        return;
    }
    if (std::ranges::any_of(s.owedEdits, sameUnit)) return;
    if (s.owedEdits.empty()) {
        OwedEditsRunner* runner = OwedEditsRunner::Instance();
        if (loop->waitsForPause && !IsQuick(window, unit)) {
            runner->AwaitPause();
        } else {
            QCoreApplication::postEvent(runner, new QEvent(kQueueEnd));
        }
    }
    const auto open = s.openFlags.find(window);
    s.owedEdits.push_back(
        {window, unit, widget, open == s.openFlags.end() ? nullptr : open->second});
}

void RunOwedEdits() {
    if (OwedEditsRunner* runner = Runner()) runner->StopWaiting();
    // Taken out first: the handlers run through Dispatch, which comes back here.
    const std::vector<OwedEdit> edits = std::exchange(state().owedEdits, {});
    for (const OwedEdit& edit : edits) {
        if (!edit.widget || !edit.open || !*edit.open) continue;
        if (const Handler* handler =
                FindUnitHandler(edit.window, edit.unit, UnitEvent::ContentChanged))
            RunContentHandler(edit.window, edit.unit, *handler);
    }
}

}  // namespace runtime_detail
