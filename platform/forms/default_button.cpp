#include "platform/forms/default_button.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace runtime_detail {
namespace {

// A dialog's test, keypad Enter with its keypad modifier included.
bool IsReturn(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() == Qt::NoModifier ||
            (key.modifiers() == Qt::KeypadModifier && key.key() == Qt::Key_Enter));
}

bool CanPress(const QPushButton* button) { return button->isVisible() && button->isEnabled(); }

// Only the window's own: a window placed inside it has its own.
QPushButton* DefaultButton(QWidget* window) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isDefault() && button->window() == window && CanPress(button)) return button;
    return nullptr;
}

// A key reaches the window only after the unit with the keyboard and its parents left it.
class ReturnPressesDefault : public QObject {
public:
    explicit ReturnPressesDefault(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!IsReturn(*key)) return false;
        QPushButton* button = Pressed();
        if (button == nullptr) return false;
        key->accept();
        button->click();
        return true;
    }

private:
    // Pressing the default while another button has the keyboard would do what the user moved
    // away from, such as changing a password from its cancel button.
    QPushButton* Pressed() const {
        if (auto* focused = qobject_cast<QPushButton*>(m_window->focusWidget());
            focused && CanPress(focused))
            return focused;
        return DefaultButton(m_window);
    }

    QWidget* m_window;
};

}  // namespace

void AnswerReturnWithDefaultButton(QWidget* window) {
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    if (std::ranges::any_of(buttons, &QPushButton::isDefault)) new ReturnPressesDefault(window);
}

}  // namespace runtime_detail
