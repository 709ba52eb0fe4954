/*
 * Test-side answers to the runtime's prompts, plus simulated user actions on open windows.
 * BeginStrictSession resets one process-wide Session and installs three prompt hooks. Each hook
 * takes the oldest queued answer of its kind, records what was shown, and defers the answer to the
 * event loop; a prompt with no queued answer goes to the session's onUnexpected callback. The user
 * actions find a unit by window and object name, call the widget's own Qt API, and report a
 * missing unit or one of the wrong kind through Fail. The grid helpers open a cell's editor, act
 * in it, then close it with Return or Escape.
 */
#include "platform/testing/runtime_testing.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>

#include "platform/forms/form_loader.h"
#include "platform/forms/grid_view.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/report_list_view.h"
#include "platform/forms/runtime_internal.h"
#include "platform/forms/unit_kinds.h"

namespace {

// All state for one strict session. Each prompt kind has a FIFO queue of answers and, for message
// boxes and prints, a record of what was shown. BeginStrictSession and EndStrictSession replace
// the whole struct with a fresh one.
struct Session {
    // Receives every report; while it is empty, Unexpected reports nothing and Fail aborts the
    // process.
    std::function<void(const Text&)> onUnexpected;
    std::deque<Handler> messageAnswers;
    // Keyed by window name. RunWindowScript's operator[] lookup can leave empty queues here, which
    // add nothing to UnusedAnswers.
    std::map<Text, std::deque<Handler>> windowAnswers;
    std::vector<MessageRecord> messages;
    // Each entry is the PDF path for one print prompt; an empty path cancels it.
    std::deque<Text> printAnswers;
    std::vector<PrintRequest> prints;
};

// A function-local static, so the session lives for the whole process and is never torn down
// between tests, only reassigned.
Session& session() {
    static Session instance;
    return instance;
}

// Unlike Fail, this returns quietly when no session callback is set.
void Unexpected(const Text& what) {
    if (session().onUnexpected) session().onUnexpected(what);
}

// A test's own mistake: reported like an unexpected prompt, or fatal outside a session.
void Fail(const Text& what) {
    if (session().onUnexpected) {
        session().onUnexpected(what);
        return;
    }
    // Outside a session a test mistake has nowhere to go, so it ends the process with the message.
    qFatal("%s", ToQString(what).toLocal8Bit().constData());
}

const char* EventName(UnitEvent event) {
    switch (event) {
        case UnitEvent::Click:
            return "click";
        case UnitEvent::ContentChanged:
            return "content change";
        case UnitEvent::SelectionChanged:
            return "selection change";
        case UnitEvent::DoubleClick:
            return "double-click";
    }
    // Reached only for a value outside the four listed events.
    return "?";
}

using namespace runtime_detail;

// The record is kept even when the prompt is unexpected, so MessageBoxes shows every box in order.
// Answers are consumed strictly first-in, first-out.
void AnswerPrompt(const MessageRecord& record, QObject* context,
                  const std::function<void()>& dismiss) {
    Session& s = session();
    s.messages.push_back(record);
    Handler answer;
    if (s.messageAnswers.empty()) {
        Unexpected("message box: " + record.text);
    } else {
        answer = std::move(s.messageAnswers.front());
        s.messageAnswers.pop_front();
    }
    // Deferred with a zero-delay timer, so the answer and the dismissal run on a later event-loop
    // pass while the box is showing. Tying the timer to context drops both if context is destroyed
    // first.
    QTimer::singleShot(0, context, [answer = std::move(answer), dismiss] {
        Dispatch(answer);
        dismiss();
    });
}

void RunWindowScript(const Text& window, bool modal) {
    Session& s = session();
    auto& queue = s.windowAnswers[window];
    if (queue.empty()) {
        // A modeless window with no script is normal and needs nothing; only a modal one would
        // block the test.
        if (!modal) return;
        Unexpected("modal window: " + window);
        // The close is deferred so it runs inside the modal loop that the caller is about to
        // enter.
        QTimer::singleShot(0, [window] { CloseWindow(window, false); });
        return;
    }
    Handler actions = std::move(queue.front());
    queue.pop_front();
    // Deferred so the actions run after the window is shown, inside its modal loop when it is
    // modal.
    QTimer::singleShot(0, [actions = std::move(actions)] { Dispatch(actions); });
}

bool AnswerPrint(PrintRequest& request) {
    Session& s = session();
    if (s.printAnswers.empty()) {
        // For example, an unexpected preview of "Invoice" is reported as "print preview: Invoice".
        Unexpected(Text(request.preview ? "print preview: " : "print: ") + request.document);
        // An empty path answers the prompt as a cancel.
        request.pdfPath.clear();
    } else {
        request.pdfPath = std::move(s.printAnswers.front());
        s.printAnswers.pop_front();
    }
    // Recorded after pdfPath is set, so Prints shows the answer each prompt took.
    s.prints.push_back(request);
    // Returns true on every path, including an unexpected prompt.
    return true;
}

}  // namespace

namespace runtime_testing {

void BeginStrictSession(std::function<void(const Text& what)> onUnexpected) {
    // The session is reset before the hooks are installed, so answers and records left over from
    // an earlier test are dropped.
    session() = Session{};
    session().onUnexpected = std::move(onUnexpected);
    promptHooks().answerPrompt = AnswerPrompt;
    promptHooks().windowShown = RunWindowScript;
    promptHooks().answerPrint = AnswerPrint;
}

void EndStrictSession() {
    session() = Session{};
    // Restores default hooks, so prompts again go to a real user.
    promptHooks() = PromptHooks{};
}

void AnswerNextMessageBox(Handler action) {
    // An empty action is stored as a do-nothing handler. It still takes a place in the queue,
    // counts in UnusedAnswers, and is consumed by the next box.
    session().messageAnswers.push_back(action ? std::move(action) : Handler([] {}));
}

void AnswerWindow(const Text& window, Handler actions) {
    session().windowAnswers[window].push_back(std::move(actions));
}

const std::vector<MessageRecord>& MessageBoxes() { return session().messages; }

// Sums all three queues. For example, one message answer, two answers queued for one window and
// none for prints gives 3.
int UnusedAnswers() {
    std::size_t count = session().messageAnswers.size();
    for (const auto& [window, queue] : session().windowAnswers) count += queue.size();
    count += session().printAnswers.size();
    return static_cast<int>(count);
}

void SetScreenSize(int width, int height) { SetScreenGeometry(0, 0, width, height); }

namespace {

// A unit of an open window, or nullptr: user actions report a missing one themselves.
QWidget* UnitOrNull(const Text& window, const Text& unit) {
    QWidget* form = FindWindow(window);
    // Searches by object name among all descendants of the form, not only its direct children.
    return form ? form->findChild<QWidget*>(ToQString(unit)) : nullptr;
}

// The unit a user action aims at; a missing unit or one of another kind fails the test.
template <typename W>
W* ActionTarget(const Text& window, const Text& unit, const char* action) {
    QWidget* widget = UnitOrNull(window, unit);
    if (auto* typed = qobject_cast<W*>(widget)) return typed;
    // Builds a message such as "Click: Main.Ok does not exist" when the unit is missing, or names
    // the unit's actual kind when it has the wrong type.
    Fail(Text(action) + ": " + window + "." + unit +
         (widget ? " is a " + Text(KindOf(widget).Name()) : Text(" does not exist")));
    return nullptr;
}

}  // namespace

void SetTypingPause(std::chrono::milliseconds pause) {
    // Zero or a negative pause restores kTypingPause.
    state().typingPause = pause.count() > 0 ? pause : kTypingPause;
}

void SetQuickHandlerLimit(std::chrono::milliseconds limit) {
    // Zero is kept as a real limit, which makes every handler slow; only a negative value restores
    // kQuickHandler.
    state().quickHandler = limit.count() >= 0 ? limit : kQuickHandler;
}

void SetScreenGeometry(int left, int top, int width, int height) {
    state().standInScreen = QRect(left, top, width, height);
}

void Click(const Text& window, const Text& unit) {
    if (auto* button = ActionTarget<QAbstractButton>(window, unit, "Click")) button->click();
}

void TypeText(const Text& window, const Text& unit, const Text& text) {
    QWidget* widget = UnitOrNull(window, unit);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // As a user types: each character goes through the box's own checks.
        edit->setFocus();
        // Select-all and then insert replace the box's whole content, as typing over a selection
        // does.
        edit->selectAll();
        edit->insert(ToQString(text));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable()) {
        combo->setEditText(ToQString(text));
    } else {
        // Reached for a missing unit, a non-editable combo box or any other widget. It is called
        // only to report the failure.
        ActionTarget<QLineEdit>(window, unit, "TypeText");
    }
}

void QueueTyping(const Text& window, const Text& unit, const Text& text) {
    // Any kind of widget takes queued keys; only a missing unit fails.
    QWidget* widget = UnitOrNull(window, unit);
    if (widget == nullptr) {
        ActionTarget<QLineEdit>(window, unit, "QueueTyping");
        return;
    }
    // Each character becomes a press and a release carrying the character as its text with an
    // unknown key code. Qt takes ownership of each posted event and delivers it only when the
    // event loop runs.
    for (const QChar c : ToQString(text)) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(widget, new QKeyEvent(type, Qt::Key_unknown, {}, c));
    }
}

void SelectItem(const Text& window, const Text& unit, int index) {
    QWidget* widget = UnitOrNull(window, unit);
    // The index is passed on unchecked, so range handling is left to each widget's own setter.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentIndex(index);
    else if (auto* list = qobject_cast<QListWidget*>(widget))
        list->setCurrentRow(index);
    else if (auto* view = qobject_cast<ReportListView*>(widget))
        view->SetCurrentRow(index);
    else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        tabs->setCurrentIndex(index);
    else
        ActionTarget<QComboBox>(window, unit, "SelectItem");
}

void DoubleClickItem(const Text& window, const Text& unit, int index) {
    QWidget* widget = UnitOrNull(window, unit);
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        // An out-of-range index does nothing and reports nothing, much like a double-click on
        // empty space.
        if (index < 0 || index >= list->count()) return;
        // The row is made current before the signal fires, so handlers that read the current row
        // see the clicked item.
        list->setCurrentRow(index);
        Q_EMIT list->itemDoubleClicked(list->item(index));
    } else if (auto* view = qobject_cast<ReportListView*>(widget)) {
        if (index < 0 || index >= view->model().Rows()) return;
        view->SetCurrentRow(index);
        // The view signals with the index of the row's first column.
        Q_EMIT view->doubleClicked(view->model().index(index, 0));
    } else {
        ActionTarget<QListWidget>(window, unit, "DoubleClickItem");
    }
}

void SetChecked(const Text& window, const Text& unit, int index, bool checked) {
    if (auto* view = ActionTarget<ReportListView>(window, unit, "SetChecked")) {
        view->model().Flush();
        view->model().setData(view->model().index(index, 0), checked ? Qt::Checked : Qt::Unchecked,
                              Qt::CheckStateRole);
    }
}

Texts CheckHandlerBindings() {
    Texts problems;
    std::map<Text, std::unique_ptr<QWidget>> layouts;
    // Loads each window's layout at most once. A window that fails to load is stored as nullptr,
    // so its fault is reported once and its units are skipped afterwards. The cached widgets are
    // owned by the map and deleted when the function returns.
    const auto layout = [&](const Text& window) -> QWidget* {
        auto found = layouts.find(window);
        if (found != layouts.end()) return found->second.get();
        QWidget* widget = nullptr;
        try {
            widget = LoadForm(window);
        } catch (const RuntimeFault& fault) {
            problems.push_back(window + ": " + fault.detail);
        }
        return layouts.emplace(window, std::unique_ptr<QWidget>(widget)).first->second.get();
    };
    // Window handlers are checked only for whether their layout loads; the result is not used.
    for (const auto& [window, handlers] : state().windowHandlers) {
        for (const auto& [event, handler] : handlers)
            if (handler) layout(window);
    }
    for (const auto& [place, handlers] : state().unitHandlers) {
        const auto& [window, unit] = place;
        QWidget* form = layout(window);
        if (form == nullptr) continue;
        QWidget* widget = form->findChild<QWidget*>(ToQString(unit));
        if (widget == nullptr) {
            problems.push_back(window + "." + unit + ": no such unit");
            continue;
        }
        for (const auto& [event, handler] : handlers) {
            if (!handler) continue;
            // Each non-empty handler is checked against the events the unit's kind can raise. For
            // example, a Click handler on a unit whose kind never raises clicks adds "a <kind>
            // raises no click".
            if (!KindOf(widget).Raises(event))
                problems.push_back(window + "." + unit + ": a " + KindOf(widget).Name() +
                                   " raises no " + EventName(event));
        }
    }
    return problems;
}

void CloseByUser(const Text& window) {
    if (QWidget* widget = FindWindow(window)) widget->close();
}

void AnswerNextPrint(const Text& pdfPath) { session().printAnswers.push_back(pdfPath); }

const std::vector<PrintRequest>& Prints() { return session().prints; }

namespace {

// Opens a grid cell's editor as a double-click would; nullptr when the cell takes no typing.
QWidget* OpenGridEditor(const Text& window, const Text& unit, int row, int column,
                        const char* action) {
    // A missing unit or one that is not a GridView is reported through Fail before nothing is
    // returned.
    auto* grid = ActionTarget<GridView>(window, unit, action);
    if (grid == nullptr) return nullptr;
    const QModelIndex index = grid->model()->index(row, column);
    // A read-only cell opens nothing, as for a user's double-click.
    if (!index.flags().testFlag(Qt::ItemIsEditable)) return nullptr;
    // The cell is made current before editing starts, as a user's double-click would do.
    grid->setCurrentIndex(index);
    grid->edit(index);
    // The editor widget that the view placed on the cell, or nullptr when none is there.
    return grid->indexWidget(index);
}

// A key pressed in the editor, where a user's key goes: Return commits, Escape drops the edit.
void PressInEditor(QWidget* editor, Qt::Key key) {
    // Keys go to the focus proxy when there is one, which for a composite editor is the inner
    // widget a user would type into.
    QWidget* target = editor->focusProxy() ? editor->focusProxy() : editor;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // The view commits a Return's edit through a queued call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

}  // namespace

void TypeGridCell(const Text& window, const Text& unit, int row, int column, const Text& text) {
    QWidget* editor = OpenGridEditor(window, unit, row, column, "TypeGridCell");
    if (editor == nullptr) return;
    auto* combo = qobject_cast<QComboBox*>(editor);
    // A combo box editor is typed into through its own line edit; an editor of any other kind gets
    // no text, but Return is still pressed.
    auto* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(editor);
    if (edit != nullptr) {
        edit->selectAll();
        edit->insert(ToQString(text));
    }
    PressInEditor(editor, Qt::Key_Return);
}

void PickGridChoice(const Text& window, const Text& unit, int row, int column, int choice) {
    QWidget* editor = OpenGridEditor(window, unit, row, column, "PickGridChoice");
    if (editor == nullptr) return;
    auto* combo = qobject_cast<QComboBox*>(editor);
    // For example, choice 3 in a list of three items fails. Escape then closes the editor so the
    // grid is not left in edit mode.
    if (combo == nullptr || choice < 0 || choice >= combo->count()) {
        Fail("PickGridChoice: " + window + "." + unit + " offers no choice " +
             std::to_string(choice));
        PressInEditor(editor, Qt::Key_Escape);
        return;
    }
    combo->setCurrentIndex(choice);
    PressInEditor(editor, Qt::Key_Return);
}

Texts GridChoices(const Text& window, const Text& unit, int row, int column) {
    QWidget* editor = OpenGridEditor(window, unit, row, column, "GridChoices");
    // A read-only cell gives an empty list.
    if (editor == nullptr) return {};
    Texts choices;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        for (int i = 0; i < combo->count(); ++i) choices.push_back(FromQString(combo->itemText(i)));
    // Escape discards the opened editor, so reading the choices leaves the cell unchanged,
    // including when the editor is not a combo box.
    PressInEditor(editor, Qt::Key_Escape);
    return choices;
}

}  // namespace runtime_testing
