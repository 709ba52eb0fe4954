#pragma once
// Where the test hooks reach into the runtime. The shipped program installs none, so every
// prompt is a real user's; the testing library installs both for a strict session.

#include <QObject>

#include <functional>

#include "platform/text/text.h"

struct MessageRecord {
    Text text;
    int style = 0;
    Text title;
    friend bool operator==(const MessageRecord&, const MessageRecord&) = default;
};

namespace runtime_detail {

struct PromptHooks {
    // A prompt is showing: record it, and dismiss it (only while context lives) once answered.
    std::function<void(const MessageRecord&, QObject* context, const std::function<void()>& dismiss)>
        answerPrompt;
    // A window has just been shown.
    std::function<void(const Text& window, bool modal)> windowShown;
};
PromptHooks& promptHooks();

}  // namespace runtime_detail
