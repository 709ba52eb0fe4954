#pragma once
// The runtime's side of the test hooks.

#include <QObject>

#include <functional>

#include "platform/runtime_testing.h"

namespace runtime_detail {

// Records a prompt; in a strict session applies the queued answer (or reports an unexpected
// prompt) and then dismisses it.
// The dismissal runs only while context lives.
void AnswerPrompt(const MessageRecord& record, QObject* context,
                  const std::function<void()>& dismiss);

}  // namespace runtime_detail
