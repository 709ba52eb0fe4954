#pragma once
// The default button of a window that is no dialog: Qt draws it, but only a dialog lets it answer
// Return.

class QWidget;

namespace runtime_detail {

// When the window's layout draws a button as its default, Return or keypad Enter that no unit
// takes presses it, as in a dialog: a push button with the keyboard presses itself, any other
// unit the default button. Units that use the key, such as a multi-line text, a dropped-down list
// or a cell editor, keep it.
void AnswerReturnWithDefaultButton(QWidget* window);

}  // namespace runtime_detail
