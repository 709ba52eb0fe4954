#include "accounts/login_window.h"

#include "accounts/lock_files.h"
#include "accounts/password_database.h"
#include "app/globals.h"
#include "platform/data/password_hash.h"
#include "platform/data/password_store.h"
#include "platform/forms/runtime.h"
#include "platform/forms/unit_handles.h"

namespace {

const Text kLoginWindow = "LoginWindow";
const Text kUserList = "组合框1";
const Text kPasswordBox = "用户密码";
const Text kMessageTitle = "密码提示";

// The window stays on top from its first message on, except while a message is shown, so the
// message is not buried under it.
void ShowLoginMessage(const Text& text) {
    const WindowHandle window(kLoginWindow);
    window.SetAlwaysOnTop(false);
    ShowMessageBox(text, kWarningMessage, kMessageTitle);
    window.SetAlwaysOnTop(true);
}

}  // namespace

void InitLoginWindow() {
    const Text lockPath = ProgramFolder + "/Edition.ini";
    switch (const LockOutcome outcome = HoldLockFile(lockPath)) {
        case LockOutcome::Held:
            break;
        case LockOutcome::HeldElsewhere:
            // Another copy runs from this folder.
            EndProgram();
        case LockOutcome::NotAFile:
        case LockOutcome::CannotOpen:
            ShowMessageBox(LockFileMessage(lockPath, outcome), kWarningMessage);
            EndProgram();
    }

    OpenUserDatabase(ProgramFolder);
    GotoFirstPasswordRecord();
    SuperUserPassword = ReadPasswordText(kPasswordField);
    SkipPasswordRecords();
    // The super user heads the list from the layout; the others follow in record order.
    const ComboBox users(kLoginWindow, kUserList);
    const int records = CountPasswordRecords();
    for (int i = 1; i < records; ++i) {
        users.AddItem(ReadPasswordText(kUserNameField));
        SkipPasswordRecords();
    }

    const WindowHandle window(kLoginWindow);
    if (VerifyPassword(kInitialPassword, SuperUserPassword))
        window.SetCaption(window.Caption() + "-超级用户初始密码是" + kInitialPassword);
    // The list drops down over the shown window, not over a window still hidden; the password is
    // typed right after the pick, so the keyboard waits in its box.
    window.SetVisible(true);
    EditBox(kLoginWindow, kPasswordBox).Focus();
    users.DropDown();
}

bool IsSelectedUserRecord() {
    const ComboBox users(kLoginWindow, kUserList);
    return ReadPasswordText(kUserNameField) == users.ItemText(users.CurrentItem());
}

void CheckLogin() {
    const ComboBox users(kLoginWindow, kUserList);
    SelectPasswordDatabase(kPasswordAlias);
    GotoFirstPasswordRecord();
    // With nobody picked, a record with an empty name must not pass for the choice.
    const bool found = users.CurrentItem() >= 0 && FindPasswordRecord(IsSelectedUserRecord);
    if (!found) {
        ShowLoginMessage("请选择用户名称。");
        users.DropDown();
        return;
    }

    const EditBox passwordBox(kLoginWindow, kPasswordBox);
    if (OpensPassword(passwordBox.Content(), ReadPasswordText(kPasswordField))) {
        CurrentUser = users.ItemText(users.CurrentItem());
        UnloadWindow(kLoginWindow);
        return;
    }
    ShowLoginMessage("密码不正确，重新输入。");
    passwordBox.SetContent({});
    passwordBox.Focus();
}

void QuitLogin() { EndProgram(); }

void LoginWindowCloseRequest() { EndProgram(); }

void BindLoginWindowHandlers() {
    RegisterWindowHandler(kLoginWindow, WindowEvent::Created, InitLoginWindow);
    RegisterWindowHandler(kLoginWindow, WindowEvent::CloseRequest, LoginWindowCloseRequest);
    RegisterUnitHandler(kLoginWindow, "确定", UnitEvent::Click, CheckLogin);
    RegisterUnitHandler(kLoginWindow, "退出", UnitEvent::Click, QuitLogin);
}
