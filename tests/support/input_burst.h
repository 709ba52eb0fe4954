#pragma once
// A user's keys and clicks, given to a window either one by one, each handled before the next,
// or as a burst: all of them queued before the window handles any, as a busy machine hands them
// over. Either way each goes, when its turn comes, to whatever has the keyboard or lies under the
// pointer by then, as the window system's input does.

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/text/text.h"

class InputBurst {
public:
    enum class Pace { OneByOne, AsBurst };

    // Input for an open window, aimed where its units lie when the input is put together.
    explicit InputBurst(const Text& window);

    // A left click at the centre of a unit, or of a grid unit's cell.
    InputBurst& Click(const Text& unit);
    InputBurst& ClickCell(const Text& grid, int row, int column);
    InputBurst& Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Printable ASCII, a key a character.
    InputBurst& Type(const char* text);

    // Gives every input at that pace, and returns once the window has handled them all and what
    // they queued behind them.
    void Give(Pace pace);

private:
    InputBurst& ClickAt(QPoint at);  // in the window's client area

    Text m_name;
    QPointer<QWidget> m_window;
    std::vector<std::function<void()>> m_inputs;
};

// Names a test case by its pace.
std::string PaceName(const ::testing::TestParamInfo<InputBurst::Pace>& info);
