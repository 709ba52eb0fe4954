/*
 * Records keys and clicks as closures and gives them to a window at one of two paces. A click's
 * point is fixed when the click is added, but the widget it hits is found by childAt only when the
 * closure runs, and keys go to whatever has focus at that moment. Give either runs each closure
 * and drains the event loop after it, or posts every closure as a QueuedInput to a throwaway
 * InputQueue and spins the loop until the queue has run them all.
 */
#include "support/input_burst.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QTest>

#include <utility>

#include "platform/forms/runtime_internal.h"

namespace {

// An input waiting in the application's queue, given when the queue reaches it.
class QueuedInput : public QEvent {
public:
    // The User type is the tag customEvent checks before it casts the event back to a QueuedInput.
    explicit QueuedInput(std::function<void()> give)
        : QEvent(QEvent::User), m_give(std::move(give)) {}
    void Give() const { m_give(); }

private:
    std::function<void()> m_give;
};

class InputQueue : public QObject {
public:
    int given = 0;

protected:
    // Counts every delivery, including those made from a nested loop that an earlier input
    // started, so that Give's wait loop can tell when all have run.
    void customEvent(QEvent* event) override {
        if (event->type() != QEvent::User) return;
        ++given;
        static_cast<QueuedInput*>(event)->Give();
    }
};

// What the input queued behind itself (a commit posted by a key, a row added by a click) is
// handled too.
void HandleWhatIsQueued() {
    // Three rounds also handle events posted while handling the input's own posted events;
    // anything queued deeper than that stays in the queue.
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
}

}  // namespace

InputBurst::InputBurst(const Text& window)
    : m_name(window), m_window(runtime_detail::FindUnitWidget(window, {})) {}

InputBurst& InputBurst::ClickAt(QPoint at) {
    m_inputs.emplace_back([window = m_window, at] {
        // m_window is a QPointer, so it reads null once the window is destroyed between recording
        // and giving.
        if (!window) return ADD_FAILURE() << "the window went before a click";
        QWidget* target = window->childAt(at);
        // With no child at the point, the window itself takes the click, at the point converted
        // into the target's own coordinates.
        if (target == nullptr) target = window;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, at));
    });
    return *this;
}

InputBurst& InputBurst::Click(const Text& unit) {
    const QWidget* widget = runtime_detail::FindUnitWidget(m_name, unit);
    // The centre is mapped to window coordinates now, so a unit that moves before Give is still
    // clicked at its old place.
    return ClickAt(widget->mapTo(m_window, widget->rect().center()));
}

InputBurst& InputBurst::ClickCell(const Text& grid, int row, int column) {
    const auto* view =
        qobject_cast<QAbstractItemView*>(runtime_detail::FindUnitWidget(m_name, grid));
    // visualRect is in viewport coordinates, which is why the point is mapped from the viewport
    // rather than from the view.
    const QPoint centre = view->visualRect(view->model()->index(row, column)).center();
    return ClickAt(view->viewport()->mapTo(m_window, centre));
}

InputBurst& InputBurst::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    m_inputs.emplace_back(
        [key, modifiers] { QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers); });
    return *this;
}

InputBurst& InputBurst::Type(const char* text) {
    for (const char* c = text; *c != '\0'; ++c)
        m_inputs.emplace_back([c = *c] { QTest::keyClick(static_cast<QWidget*>(nullptr), c); });
    return *this;
}

void InputBurst::Give(Pace pace) {
    ASSERT_TRUE(m_window);
    // Activating the window first lets focus-directed keys reach it.
    QApplication::setActiveWindow(m_window);
    // Taking the list out empties m_inputs, so the same object can record and give another batch.
    const std::vector<std::function<void()>> inputs = std::exchange(m_inputs, {});
    if (pace == Pace::OneByOne) {
        for (const auto& give : inputs) {
            give();
            HandleWhatIsQueued();
        }
        return;
    }
    InputQueue queue;
    // Every input is posted before any is processed, so none is handled until all are queued.
    for (const auto& give : inputs) QCoreApplication::postEvent(&queue, new QueuedInput(give));
    // A loop that some input runs may give the rest, not only this one.
    while (queue.given < static_cast<int>(inputs.size())) QCoreApplication::processEvents();
    HandleWhatIsQueued();
}

// Gives INSTANTIATE_TEST_SUITE_P one case name per pace.
std::string PaceName(const ::testing::TestParamInfo<InputBurst::Pace>& info) {
    return info.param == InputBurst::Pace::AsBurst ? "AsABurst" : "OneByOne";
}
