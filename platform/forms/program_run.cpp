// The program's run: handler dispatch, the message loop and the program's end.
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QTranslator>

#include <exception>
#include <utility>

#include "platform/files/files.h"
#include "platform/forms/application.h"
#include "platform/forms/prompt_hooks.h"
#include "platform/forms/runtime_internal.h"

namespace runtime_detail {

State& state() {
    static State instance;
    return instance;
}

PromptHooks& promptHooks() {
    static PromptHooks instance;
    return instance;
}

namespace {

void BeginEnding() {
    State& s = state();
    if (s.ending) return;
    s.ending = true;
    for (QEventLoop* loop : s.loops) loop->exit(0);
}

// Taken out of the state first, so that it runs once however the program ends.
void RunExitRoutine() {
    const Handler routine = std::exchange(state().exitRoutine, nullptr);
    if (!routine) return;
    try {
        routine();
    } catch (...) {
        // The process ends anyway; nothing may stop it now.
    }
}

void CloseEverything() {
    State& s = state();
    while (!s.windows.empty()) {
        const Text name = s.windows.begin()->first;
        delete s.windows.begin()->second.data();
        ForgetWindow(name);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CloseAllDiskFiles();
}

}  // namespace

void Dispatch(const Handler& handler) {
    if (!handler || state().ending) return;
    // Edits typed before this event are handled before it, as they came.
    RunOwedEdits();
    struct Running {
        Running() { ++state().handlersRunning; }
        ~Running() { --state().handlersRunning; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running;
    try {
        handler();
    } catch (const ProgramEnd&) {
        BeginEnding();
    } catch (const RuntimeFault& fault) {
        ShowFault(fault);
    } catch (const std::exception& error) {
        ShowFault(RuntimeFault{0, error.what()});
    }
}

void ThrowIfEnding() {
    if (state().ending) throw ProgramEnd{};
}

namespace {

// Marks a runtime loop running, for the input it hands out; edits still owed when it ends are
// handled before its caller goes on.
class LoopRunning {
public:
    explicit LoopRunning(bool waitsForPause) {
        state().runningLoops.push_back({state().handlersRunning, waitsForPause});
    }
    ~LoopRunning() {
        state().runningLoops.pop_back();
        RunOwedEdits();
    }
    LoopRunning(const LoopRunning&) = delete;
    LoopRunning& operator=(const LoopRunning&) = delete;
};

}  // namespace

void RunLoop(QEventLoop& loop) {
    State& s = state();
    if (s.ending) return;
    s.loops.push_back(&loop);
    {
        const LoopRunning running(true);
        loop.exec();
    }
    std::erase(s.loops, &loop);
}

void RunModal(QDialog* dialog, const std::function<void()>& shown) {
    QEventLoop loop;
    QObject::connect(dialog, &QDialog::finished, &loop, [&loop] { loop.exit(0); });
    QObject::connect(dialog, &QObject::destroyed, &loop, [&loop] { loop.exit(0); });
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    if (shown) shown();
    RunLoop(loop);
}

}  // namespace runtime_detail

using namespace runtime_detail;

void RegisterExitRoutine(Handler routine) { state().exitRoutine = std::move(routine); }

void RunMessageLoop() {
    QEventLoop loop;
    RunLoop(loop);
    ThrowIfEnding();
}

void EndProgram() { throw ProgramEnd{}; }

void ProcessPendingEvents() {
    {
        // Code that processes pending events reads what they did right after.
        const LoopRunning running(false);
        QCoreApplication::processEvents();
    }
    ThrowIfEnding();
}

[[noreturn]] void RaiseRuntimeFault(int code, const Text& detail) {
    throw RuntimeFault{code, detail};
}

int RunProgramInRuntime(const Handler& entry) {
    State& s = state();
    s.ending = false;
    s.exitRoutine = nullptr;
    Dispatch(entry);
    s.ending = true;
    RunExitRoutine();
    CloseEverything();
    s.ending = false;
    return 0;
}

bool UseProgramLanguageForRuntimeTexts() {
    static QTranslator* qtTexts = nullptr;
    if (qtTexts != nullptr) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    qtTexts = translator;
    return true;
}

int RunApplication(int argc, char** argv, const Handler& entry) {
    QApplication application(argc, argv);
    UseProgramLanguageForRuntimeTexts();
    return RunProgramInRuntime(entry);
}
