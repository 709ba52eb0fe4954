#pragma once
// Hooks for tests: answer prompts and windows as a user would, read the message boxes shown,
// and stand in for the screen. Only tests link this library; the shipped program has none of it.

#include <chrono>
#include <vector>

#include "platform/forms/prompt_hooks.h"
#include "platform/forms/runtime.h"

namespace runtime_testing {

// Starts a strict session: every message box and every modal window needs a queued answer;
// one nobody expected is reported to onUnexpected and then dismissed, so a test fails fast
// instead of hanging. Also forgets the record of message boxes and any queued answers.
void BeginStrictSession(std::function<void(const Text& what)> onUnexpected);
// Back to a real user's prompts.
void EndStrictSession();

// Queues the answer to the next message box: action runs while the box shows, then OK.
void AnswerNextMessageBox(Handler action = {});
// Queues a user's actions for the next showing of window; they run once it is shown (inside
// its modal loop when it is modal).
void AnswerWindow(const Text& window, Handler actions);
// Queues the answer to the next print dialog or print preview: print to the PDF file at pdfPath,
// or cancel when it is empty. A preview still shows and draws its pages first.
void AnswerNextPrint(const Text& pdfPath = {});
// Every print prompt since the session began, with the answer it took.
const std::vector<PrintRequest>& Prints();
// Every message box shown since the session began, in order.
const std::vector<MessageRecord>& MessageBoxes();
// Queued answers that no prompt took.
int UnusedAnswers();

// How long typing in a runtime loop of its own must pause before the unit's handler runs; a test
// makes it longer than itself so that only what follows the keys runs the handler. Zero restores
// the program's own.
void SetTypingPause(std::chrono::milliseconds pause);
// A handler that runs within the limit keeps up with typing, so its unit's next typing is not held
// for a pause. Zero makes every handler slow; a negative limit restores the program's own.
void SetQuickHandlerLimit(std::chrono::milliseconds limit);

void SetScreenSize(int width, int height);  // 0, 0 restores the real screen
// A stand-in primary screen that begins at left, top on the desktop.
void SetScreenGeometry(int left, int top, int width, int height);

// A user's actions on units of open windows. An action on a missing unit, or on a unit of a kind
// that cannot take it (a Click on a label), fails the test.
void Click(const Text& window, const Text& unit);
void TypeText(const Text& window, const Text& unit, const Text& text);
// Queues a key press and release for each character of text, as keys typed ahead of a busy
// window wait; nothing is handled until the events are processed.
void QueueTyping(const Text& window, const Text& unit, const Text& text);
void SelectItem(const Text& window, const Text& unit, int index);
void DoubleClickItem(const Text& window, const Text& unit, int index);
void CloseByUser(const Text& window);
// Ticks or clears the check box of a list view's item.
void SetChecked(const Text& window, const Text& unit, int index, bool checked);

// Every registered unit handler whose unit is missing from its window's layout, or whose unit is
// of a kind that never raises the event; every window handler whose layout does not load.
Texts CheckHandlerBindings();

// A user's editing of a grid cell (row and column from 0). Typing into a read-only cell changes
// nothing, as for a user; typing ends with Return. GridChoices gives the pick list the cell's
// editor offers (none for a cell without one) and leaves the cell as it was.
void TypeGridCell(const Text& window, const Text& unit, int row, int column, const Text& text);
void PickGridChoice(const Text& window, const Text& unit, int row, int column, int choice);
Texts GridChoices(const Text& window, const Text& unit, int row, int column);

}  // namespace runtime_testing
