#include "app/main_window.h"

#include <algorithm>
#include <climits>

#include "accounts/lock_files.h"
#include "app/globals.h"
#include "app/icon_bar.h"
#include "app/notice_window.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "platform/files/files.h"
#include "platform/forms/runtime.h"

namespace {

const Text kStartSection = "1";
const Text kStartKey = "Number of times";

// The stored count plus one, added in 64 bits: a count at the top of the int range stays there.
// A count below zero is a damaged file, read as no start yet, so the greeting is not put off.
int NextStartCount(const Text& stored) {
    const long long next = std::max<long long>(ToInteger(stored), 0) + 1;
    return static_cast<int>(std::min<long long>(next, INT_MAX));
}

}  // namespace

void InitMainWindow() {
    ProgramFolder = GetProgramFolder();
    const Text startLock = ProgramFolder + "/Start.ini";
    // Held by another copy: the login window's own lock ends this one silently. Something
    // other than a file standing there guards nothing, but keeps nothing else from working.
    switch (const LockOutcome outcome = HoldLockFile(startLock, &StartLockFile)) {
        case LockOutcome::Held:
        case LockOutcome::HeldElsewhere:
            break;
        case LockOutcome::NotAFile:
            ShowMessageBox(LockFileMessage(startLock, outcome, false), kWarningMessage);
            break;
        case LockOutcome::CannotOpen:
            ShowMessageBox(LockFileMessage(startLock, outcome), kWarningMessage);
            EndProgram();
    }

    LoadWindow("LoginWindow", {}, true);
    // The closed login window goes now, before the greeting: a message box must not be owned by
    // a window that is deleted while it shows.
    ProcessPendingEvents();

    const Text record = GetProgramFolder() + "/Record.ini";
    // Past the login this copy alone runs from the folder, and it has written nothing yet; a
    // leftover's own process is checked all the same.
    RemoveLeftoverWrites(record);
    RemoveLeftoverWrites(GetProgramFolder() + "/" + kUseTimeFileName);
    const int starts = NextStartCount(ReadIniValue(record, kStartSection, kStartKey));
    // The greeting comes first: a start ended at it leaves the count as it was.
    if (starts == 1) ShowMessageBox("您是第一次使用本软件，使用方法：双击图标即可！");
    WriteIniValue(record, kStartSection, kStartKey, ToText(starts));

    MaximiseWindow(kMainWindow);
    LoadWindow("NoticeWindow");

    // A ledger that fails to connect has been named by now; the list then shows empty.
    ConnectLedgerDatabase();
    ListFilter.clear();
    RefreshLedgerList();
}

void ResizeMainWindow() {
    Unit(kMainWindow, "菜单项").SetWidth(GetScreenWidth());
    Unit(kMainWindow, "分组框3").SetWidth(GetScreenWidth());
    Unit(kMainWindow, "超级列表框1").SetWidth(GetScreenWidth());
}

void BindMainWindowHandlers() {
    RegisterWindowHandler(kMainWindow, WindowEvent::Created, InitMainWindow);
    RegisterWindowHandler(kMainWindow, WindowEvent::SizeChanged, ResizeMainWindow);
    RegisterWindowHandler(kMainWindow, WindowEvent::Destroyed, EndProgram);
    RegisterUnitHandler(kMainWindow, "菜单项", UnitEvent::DoubleClick, RunMenuBarCommand);
    BindNoticeWindowHandlers();
}
