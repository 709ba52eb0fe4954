// Message boxes: every prompt the user must answer goes through here.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "platform/forms/prompt_hooks.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/runtime_internal.h"

using namespace runtime_detail;

namespace {

QMessageBox::Icon IconOf(int style) {
    switch (style & 0x70) {
        case kWarningMessage:
            return QMessageBox::Warning;
        case kInformationMessage:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

void ShowMessageBox(const Text& text, int style, const Text& title) {
    ThrowIfEnding();
    const Text caption = title.empty() ? Text("信息") : title;
    // The box sits over the active window, which may be a window just closed and about to be
    // deleted: the box is then deleted with it, so it is held by a guarded pointer, and its end
    // ends the wait.
    QPointer<QMessageBox> box = new QMessageBox(IconOf(style), ToQString(caption), ToQString(text),
                                                QMessageBox::Ok, QApplication::activeWindow());
    // A name or a file's bytes that look like markup are still shown as they are.
    box->setTextFormat(Qt::PlainText);
    RunModal(box, [&] {
        if (const auto& answer = promptHooks().answerPrompt)
            answer(MessageRecord{text, style, title}, box, [box] {
                if (box) box->done(QMessageBox::Ok);
            });
    });
    delete box.data();
    ThrowIfEnding();
}

namespace runtime_detail {

void ShowFault(const RuntimeFault& fault) {
    const Text text = "运行时错误 " + std::to_string(fault.code) + "：" + fault.detail;
    try {
        ShowMessageBox(text, kWarningMessage, "运行时错误");
    } catch (const ProgramEnd&) {
        // Ending while the report shows is still an end.
    }
}

}  // namespace runtime_detail
