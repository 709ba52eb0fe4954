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

// A print dialog or print preview that is about to ask the user.
struct PrintRequest {
    Text document;  // what is printed: window.unit
    bool preview = false;
    // The answer: the PDF file to print to, or empty to cancel.
    Text pdfPath;
};

namespace runtime_detail {

struct PromptHooks {
    // A prompt is showing: record it, and dismiss it (only while context lives) once answered.
    std::function<void(const MessageRecord&, QObject* context,
                       const std::function<void()>& dismiss)>
        answerPrompt;
    // A print prompt is about to show: true when the hook answered it in request.pdfPath, so
    // that no dialog waits for a user (a preview still shows, then prints or closes).
    std::function<bool(PrintRequest& request)> answerPrint;
    // A window has just been shown.
    std::function<void(const Text& window, bool modal)> windowShown;
};
PromptHooks& promptHooks();

}  // namespace runtime_detail
