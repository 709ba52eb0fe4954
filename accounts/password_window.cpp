/*
 * Runs the password-change window. Its creation puts the current user in the caption and reopens
 * the password database. Each OK click finds the user's record, checks the old password, compares
 * the new one with its confirmation, and only then writes the new hash. A refused click leaves the
 * window open with the failing boxes cleared.
 */
#include "accounts/password_window.h"

#include "accounts/password_database.h"
#include "app/globals.h"
#include "platform/data/password_store.h"
#include "platform/forms/runtime.h"
#include "platform/forms/unit_handles.h"

namespace {

const Text kPasswordWindow = "PasswordWindow";
const Text kOldPasswordBox = "旧密码";
const Text kNewPasswordBox = "新密码";
const Text kConfirmationBox = "核对";
const Text kMessageTitle = "密码提示";

}  // namespace

void InitPasswordWindow() {
    const WindowHandle window(kPasswordWindow);
    window.SetCaption(CurrentUser + " --" + window.Caption());
    // Closed before it is opened again under the same alias, from the program folder's file.
    ClosePasswordDatabase();
    OpenPasswordDatabase(ProgramFolder + "/" + kPasswordFileName, kPasswordAlias);
}

bool IsCurrentUserRecord() { return ReadPasswordText(kUserNameField) == CurrentUser; }

void ChangePassword() {
    // From the current record on: after the opening that is record 1, after a refused click the
    // user's own record.
    if (!FindPasswordRecord(IsCurrentUserRecord)) {
        // No record bears the user's name: the window closes without a message.
        UnloadWindow(kPasswordWindow);
        return;
    }

    const EditBox oldPassword(kPasswordWindow, kOldPasswordBox);
    if (!OpensPassword(oldPassword.Content(), ReadPasswordText(kPasswordField))) {
        ShowMessageBox("密码不正确，不能更改新密码。", kWarningMessage, kMessageTitle);
        // Only the old-password box is cleared; the new and confirmation boxes keep their text.
        oldPassword.SetContent({});
        return;
    }

    const EditBox newPassword(kPasswordWindow, kNewPasswordBox);
    const EditBox confirmation(kPasswordWindow, kConfirmationBox);
    // Compared before any write; an empty new password with an empty confirmation passes this
    // test.
    if (newPassword.Content() != confirmation.Content()) {
        ShowMessageBox("新密码与核对密码不一致，不能更改新密码。", kWarningMessage, kMessageTitle);
        confirmation.SetContent({});
        newPassword.SetContent({});
        return;
    }

    // The alias is selected again and the record found again, so the hash goes into the user's own
    // record.
    SelectPasswordDatabase(kPasswordAlias);
    // A write that did not reach the file must not be reported as the new password.
    if (!FindPasswordRecord(IsCurrentUserRecord) || !StorePassword(newPassword.Content())) {
        ShowMessageBox("新密码没有设置成功。", kWarningMessage, kMessageTitle);
        return;
    }
    ShowMessageBox("密码已更改为新密码。请牢记新密码。", kInformationMessage, kMessageTitle);
    UnloadWindow(kPasswordWindow);
}

void ClosePasswordWindow() { UnloadWindow(kPasswordWindow); }

void BindPasswordWindowHandlers() {
    RegisterWindowHandler(kPasswordWindow, WindowEvent::Created, InitPasswordWindow);
    RegisterUnitHandler(kPasswordWindow, "确定", UnitEvent::Click, ChangePassword);
    RegisterUnitHandler(kPasswordWindow, "取消", UnitEvent::Click, ClosePasswordWindow);
}
