#include "platform/testing/runtime_testing.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>

#include <deque>
#include <map>

#include "platform/forms/qt_text.h"
#include "platform/forms/report_list_view.h"
#include "platform/forms/runtime_internal.h"

namespace {

struct Session {
    bool strict = false;
    std::function<void(const Text&)> onUnexpected;
    std::deque<Handler> messageAnswers;
    std::map<Text, std::deque<Handler>> windowAnswers;
    std::vector<MessageRecord> messages;
};

Session& session() {
    static Session instance;
    return instance;
}

void Unexpected(const Text& what) {
    if (session().onUnexpected) session().onUnexpected(what);
}

using namespace runtime_detail;

void AnswerPrompt(const MessageRecord& record, QObject* context,
                  const std::function<void()>& dismiss) {
    Session& s = session();
    if (!s.strict) return;
    s.messages.push_back(record);
    Handler answer;
    if (s.messageAnswers.empty()) {
        Unexpected("message box: " + record.text);
    } else {
        answer = std::move(s.messageAnswers.front());
        s.messageAnswers.pop_front();
    }
    QTimer::singleShot(0, context, [answer = std::move(answer), dismiss] {
        Dispatch(answer);
        dismiss();
    });
}

void RunWindowScript(const Text& window, bool modal) {
    Session& s = session();
    if (!s.strict) return;
    auto& queue = s.windowAnswers[window];
    if (queue.empty()) {
        if (!modal) return;
        Unexpected("modal window: " + window);
        QTimer::singleShot(0, [window] { CloseWindow(window, false); });
        return;
    }
    Handler actions = std::move(queue.front());
    queue.pop_front();
    QTimer::singleShot(0, [actions = std::move(actions)] { Dispatch(actions); });
}

}  // namespace

namespace runtime_testing {

void BeginStrictSession(std::function<void(const Text& what)> onUnexpected) {
    session() = Session{};
    session().strict = true;
    session().onUnexpected = std::move(onUnexpected);
    promptHooks().answerPrompt = AnswerPrompt;
    promptHooks().windowShown = RunWindowScript;
}

void EndStrictSession() {
    session() = Session{};
    promptHooks() = PromptHooks{};
}

void AnswerNextMessageBox(Handler action) {
    session().messageAnswers.push_back(action ? std::move(action) : Handler([] {}));
}

void AnswerWindow(const Text& window, Handler actions) {
    session().windowAnswers[window].push_back(std::move(actions));
}

const std::vector<MessageRecord>& MessageBoxes() { return session().messages; }

int UnusedAnswers() {
    std::size_t count = session().messageAnswers.size();
    for (const auto& [window, queue] : session().windowAnswers) count += queue.size();
    return static_cast<int>(count);
}

void SetScreenSize(int width, int height) {
    state().screenWidth = width;
    state().screenHeight = height;
}

void Click(const Text& window, const Text& unit) {
    if (auto* button = qobject_cast<QAbstractButton*>(FindUnitWidget(window, unit)))
        button->click();
}

void TypeText(const Text& window, const Text& unit, const Text& text) {
    QWidget* widget = FindUnitWidget(window, unit);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->selectAll();
        edit->insert(ToQString(text));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->setEditText(ToQString(text));
    }
}

void SelectItem(const Text& window, const Text& unit, int index) {
    QWidget* widget = FindUnitWidget(window, unit);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) combo->setCurrentIndex(index);
    if (auto* list = qobject_cast<QListWidget*>(widget)) list->setCurrentRow(index);
    if (auto* view = qobject_cast<ReportListView*>(widget)) view->SetCurrentRow(index);
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) tabs->setCurrentIndex(index);
}

void DoubleClickItem(const Text& window, const Text& unit, int index) {
    QWidget* widget = FindUnitWidget(window, unit);
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        if (index < 0 || index >= list->count()) return;
        list->setCurrentRow(index);
        Q_EMIT list->itemDoubleClicked(list->item(index));
    }
    if (auto* view = qobject_cast<ReportListView*>(widget)) {
        if (index < 0 || index >= view->model().Rows()) return;
        view->SetCurrentRow(index);
        Q_EMIT view->doubleClicked(view->model().index(index, 0));
    }
}

void CloseByUser(const Text& window) {
    if (QWidget* widget = FindWindow(window)) widget->close();
}

}  // namespace runtime_testing
