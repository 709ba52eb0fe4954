// The password window over a real password database in a temporary program folder, opened as the
// icon bar opens it: after a login, modal, without a parent.
#include <sqlite3.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "accounts/accounts_bindings.h"
#include "accounts_fixture.h"
#include "app/globals.h"
#include "platform/data/password_store.h"
#include "platform/forms/application.h"
#include "user_database.h"

using namespace runtime_testing;
using test_users::Users;

namespace {

// Runs the password window the way the program opens it. Each RunProgram starts the program
// afresh, logs in as a chosen list entry through the login window, and then loads the password
// window modally once per handler given. Tests write the records, queue answers for the messages
// they expect, fill the three boxes and click. Afterwards they reopen the database under their own
// alias with StoredPasswords and compare hashes through VerifyPassword rather than as text.
const Text kWindow = "PasswordWindow";
const Text kLogin = "LoginWindow";
const Text kTitle = "密码提示";
const Text kMaster = "qabrel";
const Text kWrongOld = "密码不正确，不能更改新密码。";
const Text kMismatch = "新密码与核对密码不一致，不能更改新密码。";
const Text kChanged = "密码已更改为新密码。请牢记新密码。";
const Text kNotSet = "新密码没有设置成功。";
constexpr int kWarning = 0x30;
constexpr int kInformation = 0x40;

// Returns null for a name the window lacks; callers use the result without a check.
QLineEdit* Box(const char* name) {
    return ShownWindow(kWindow)->findChild<QLineEdit*>(ToQString(name));
}

Text BoxText(const char* name) { return FromQString(Box(name)->text()); }

// Types text key by key, a character at a time, as a user would.
void TypeKeys(QLineEdit* edit, const Text& text) {
    const QString typed = ToQString(text);
    for (qsizetype i = 0; i < typed.size();) {
        // A surrogate pair is sent as one key's text, so a character outside the Basic
        // Multilingual Plane arrives whole rather than as two halves.
        const qsizetype length = typed[i].isHighSurrogate() ? 2 : 1;
        // A key event with Qt::Key_unknown and some text makes the line edit insert that text as
        // typed. This puts each character through the box's per-key limit, unlike setting the text
        // directly.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed.mid(i, length));
        QCoreApplication::sendEvent(edit, &key);
        i += length;
    }
}

// The three boxes as a user fills them, then 确定.
void Submit(const Text& old, const Text& fresh, const Text& confirmation) {
    TypeText(kWindow, "旧密码", old);
    TypeText(kWindow, "新密码", fresh);
    TypeText(kWindow, "核对", confirmation);
    Click(kWindow, "确定");
}

class PasswordWindow : public AccountsTest {
protected:
    Text DatabasePath() const { return Folder() + "/Cipher.edb"; }

    // One start of the program: the login as list entry user, then, when it passes, the password
    // window with each of the user's sessions in turn. A refused login needs its message
    // answered. True when the login passed.
    bool RunProgram(int user, const Text& password, std::vector<Handler> sessions = {}) {
        // The previous start's instance lock and open database ended with its process.
        QFile::remove(ToQString(Folder() + "/Edition.ini"));
        // Closes aliases left open by StoredPasswords or by the previous run, so the login opens
        // the file afresh.
        CloseAllPasswordDatabases();
        CurrentUser.clear();
        // The handler captures user and password by reference. It runs only during this call,
        // while both still exist.
        AnswerWindow(kLogin, [&] {
            test_users::LogIn(user, password);
            if (IsWindowLoaded(kLogin)) CloseByUser(kLogin);
        });
        bool passed = false;
        RunProgramInRuntime([&] {
            ProgramFolder = Folder();
            LoadWindow(kLogin, {}, true);
            passed = true;
            for (Handler& actions : sessions) {
                // Each handler is registered just before its own load, so the sessions answer
                // successive openings in order.
                AnswerWindow(kWindow, std::move(actions));
                LoadWindow(kWindow, {}, true);
            }
        });
        return passed;
    }

    // The stored 密码 of each record, in record order.
    Texts StoredPasswords() const {
        Texts stored;
        // A separate alias is used, and it is closed at the end, so the check leaves no database
        // current for the next run. "?" marks a field that did not read.
        EXPECT_TRUE(OpenPasswordDatabase(DatabasePath(), "check"));
        for (bool more = GotoFirstPasswordRecord(); more; more = SkipPasswordRecords())
            stored.push_back(ReadPasswordField("密码").value_or("?"));
        ClosePasswordDatabase();
        return stored;
    }
};

struct ChangeCase {
    const char* name;
    Text old, fresh, confirmation;
    Text message;
    // What the boxes hold after a refusal.
    Text oldLeft, freshLeft, confirmationLeft;
};

TEST_F(PasswordWindow, ChecksTheOldPasswordThenTheConfirmationExactly) {
    // The old password is checked before the confirmation, so a case with both wrong shows only
    // the old-password message. A wrong old password clears only the old box; a mismatch keeps the
    // old box and clears both new boxes. Empty new boxes are accepted, and a new password is
    // stored exactly as typed, blanks and case included.
    const ChangeCase cases[] = {
        {"own old password", "abc", "xyz", "xyz", kChanged, "", "", ""},
        {"master password as the old one", kMaster, "m1", "m1", kChanged, "", "", ""},
        {"both new boxes empty", "abc", "", "", kChanged, "", "", ""},
        {"new password kept as typed", "abc", " Ab 中", " Ab 中", kChanged, "", "", ""},
        {"wrong old password and a mismatch: only the old-password message", "abd", "x", "y",
         kWrongOld, "", "x", "y"},
        {"old password in capitals", "ABC", "xyz", "xyz", kWrongOld, "", "xyz", "xyz"},
        {"old password with a trailing blank", "abc ", "xyz", "xyz", kWrongOld, "", "xyz", "xyz"},
        {"master password in capitals", "QABREL", "xyz", "xyz", kWrongOld, "", "xyz", "xyz"},
        {"another user's password", "793", "xyz", "xyz", kWrongOld, "", "xyz", "xyz"},
        {"empty old box", "", "xyz", "xyz", kWrongOld, "", "xyz", "xyz"},
        {"confirmation differs", "abc", "xyz", "xyw", kMismatch, "abc", "", ""},
        {"confirmation differs in case", "abc", "xyz", "XYZ", kMismatch, "abc", "", ""},
        {"confirmation with a trailing blank", "abc", "xyz", "xyz ", kMismatch, "abc", "", ""},
        {"confirmation empty", kMaster, "xyz", "", kMismatch, kMaster, "", ""},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        test_users::WriteUsers(Folder(), {{"超级用户", "793"}, {"张三", "abc"}});
        const Texts before = StoredPasswords();
        AnswerNextMessageBox();
        bool stayed = false;
        Text oldLeft, freshLeft, confirmationLeft;
        ASSERT_TRUE(RunProgram(1, "abc", {[&] {
                                   Submit(c.old, c.fresh, c.confirmation);
                                   stayed = IsWindowLoaded(kWindow);
                                   if (!stayed) return;
                                   oldLeft = BoxText("旧密码");
                                   freshLeft = BoxText("新密码");
                                   confirmationLeft = BoxText("核对");
                                   Click(kWindow, "取消");
                               }}));
        // A change is recognised by its message; every other message is a refusal shown as a
        // warning.
        const bool changed = c.message == kChanged;
        ASSERT_EQ(MessageBoxes().size(), 1u);
        EXPECT_EQ(MessageBoxes()[0],
                  (MessageRecord{c.message, changed ? kInformation : kWarning, kTitle}));
        EXPECT_EQ(stayed, !changed);
        const Texts after = StoredPasswords();
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0], before[0]) << "another user's record was written";
        if (changed) {
            // The record now verifies the new password and no longer the old one.
            EXPECT_TRUE(VerifyPassword(c.fresh, after[1]));
            EXPECT_FALSE(VerifyPassword("abc", after[1]));
        } else {
            EXPECT_EQ(after[1], before[1]);
            EXPECT_EQ(oldLeft, c.oldLeft);
            EXPECT_EQ(freshLeft, c.freshLeft);
            EXPECT_EQ(confirmationLeft, c.confirmationLeft);
        }
    }
}

// A refused click leaves the user's record current, so the next click finds the same record: the
// first of two that bear the name, the one the login checked.
TEST_F(PasswordWindow, ARefusedClickThenAGoodOneWritesOnlyTheUsersFirstRecord) {
    // Three submits in one session: the second record's password "b" as the old one is refused; a
    // mismatch is refused; then the change goes through. Only index 1, the record the login
    // checked, is written, while index 2 keeps "b".
    test_users::WriteUsers(Folder(), {{"超级用户", "1"}, {"张三", "a"}, {"张三", "b"}});
    const Texts before = StoredPasswords();
    AnswerNextMessageBox();
    AnswerNextMessageBox();
    AnswerNextMessageBox();
    ASSERT_TRUE(RunProgram(1, "a", {[] {
                               Submit("b", "n", "n");
                               Submit("a", "n", "m");
                               Submit("a", "n", "n");
                           }}));
    std::vector<Text> texts;
    for (const MessageRecord& m : MessageBoxes()) texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<Text>{kWrongOld, kMismatch, kChanged}));
    const Texts after = StoredPasswords();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_TRUE(VerifyPassword("n", after[1]));
    EXPECT_EQ(after[2], before[2]) << "the second record of the name was written";
}

// Return that a box leaves presses 确定, drawn as the default; from 取消 with the keyboard it
// cancels, and nothing is written.
TEST_F(PasswordWindow, ReturnPressesTheDefaultButtonOrTheButtonWithTheKeyboard) {
    const struct {
        const char* name;
        KeyInUnit press;
        bool changes;
    } cases[] = {
        {"Return in the confirmation box", {"核对", Qt::Key_Return}, true},
        {"keypad Enter in the old password's box",
         {"旧密码", Qt::Key_Enter, Qt::KeypadModifier},
         true},
        {"Return on the cancel button", {"取消", Qt::Key_Return}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        test_users::WriteUsers(Folder(), {{"超级用户", "793"}, {"张三", "abc"}});
        const Texts before = StoredPasswords();
        // Only a change shows a message; a press on 取消 shows none.
        if (c.changes) AnswerNextMessageBox();
        bool stayed = false;
        ASSERT_TRUE(RunProgram(1, "abc", {[&] {
                                   TypeText(kWindow, "旧密码", "abc");
                                   TypeText(kWindow, "新密码", "new");
                                   TypeText(kWindow, "核对", "new");
                                   PressKey(kWindow, c.press);
                                   stayed = IsWindowLoaded(kWindow);
                                   if (stayed) Click(kWindow, "取消");
                               }}));
        // Both 确定 and 取消 close the window, so in no case may it stay.
        EXPECT_FALSE(stayed);
        const Texts after = StoredPasswords();
        ASSERT_EQ(after.size(), 2u);
        if (c.changes) {
            ASSERT_EQ(MessageBoxes().size(), 1u);
            EXPECT_EQ(MessageBoxes()[0].text, kChanged);
            EXPECT_TRUE(VerifyPassword("new", after[1]));
        } else {
            EXPECT_TRUE(MessageBoxes().empty());
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(PasswordWindow, TitleNamesTheUserOnEveryOpening) {
    test_users::WriteUsers(Folder(), {{"超级用户", "793"}});
    Texts titles;
    // Checks both the title and that the window has no parent widget, on every opening.
    const auto readTitleAndCancel = [&] {
        titles.push_back(FromQString(ShownWindow(kWindow)->windowTitle()));
        EXPECT_EQ(ShownWindow(kWindow)->parentWidget(), nullptr);
        Click(kWindow, "取消");
    };
    // Two sessions in one run, so the title is built again on each opening.
    ASSERT_TRUE(RunProgram(0, "793", {readTitleAndCancel, readTitleAndCancel}));
    EXPECT_EQ(titles, (Texts{"超级用户 --修改密码", "超级用户 --修改密码"}));
}

TEST_F(PasswordWindow, EachBoxTakesTenBytesOfWholeCharactersShownAsStars) {
    test_users::WriteUsers(Folder(), {{"超级用户", "793"}});
    const struct {
        const char* name;
        Text typed;  // key by key
        Text kept;
    } typedCases[] = {
        {"ten ASCII bytes", "abcdefghij", "abcdefghij"},
        {"an eleventh refused", "abcdefghijk", "abcdefghij"},
        {"five Chinese characters", "中文密码框", "中文密码框"},
        {"the sixth refused", "中文密码框六", "中文密码框"},
        {"a four-byte character counts four", "abcdef\x95\x32\x82\x36", "abcdef\x95\x32\x82\x36"},
        {"a four-byte character past seven bytes refused", "abcdefg\x95\x32\x82\x36", "abcdefg"},
    };
    ASSERT_TRUE(RunProgram(0, "793", {[&] {
                               for (const char* box : {"旧密码", "新密码", "核对"}) {
                                   QLineEdit* edit = Box(box);
                                   for (const auto& c : typedCases) {
                                       edit->clear();
                                       TypeKeys(edit, c.typed);
                                       EXPECT_EQ(BoxText(box), c.kept) << box << ": " << c.name;
                                       EXPECT_EQ(edit->displayText(), Masked(edit)) << box;
                                   }
                                   // A paste takes the whole characters that still fit.
                                   edit->clear();
                                   TypeKeys(edit, "abc");
                                   QApplication::clipboard()->setText(ToQString("密码的文字"));
                                   edit->paste();
                                   // Three letters take three bytes and three Chinese characters
                                   // six, making nine; a fourth character would make eleven, so
                                   // the paste stops there.
                                   EXPECT_EQ(BoxText(box), "abc密码的") << box;
                               }
                               Click(kWindow, "取消");
                           }}));
}

TEST_F(PasswordWindow, AfterAChangeTheNextStartTakesTheNewPasswordOnly) {
    test_users::WriteUsers(Folder(), {{"超级用户", "793"}, {"张三", "abc"}});
    const Text fresh = "新口令7";
    AnswerNextMessageBox();
    ASSERT_TRUE(RunProgram(0, "793", {[&] { Submit("793", fresh, fresh); }}));
    // The change does not alter who is logged in for the rest of the run.
    EXPECT_EQ(CurrentUser, "超级用户") << "the running program keeps its user";

    // No password in clear, in the program's bytes or in the file's own UTF-8.
    const Bytes bytes = ReadWholeFile(DatabasePath());
    const std::string file(bytes.begin(), bytes.end());
    EXPECT_EQ(file.find(fresh), std::string::npos);
    EXPECT_EQ(file.find(ToQString(fresh).toUtf8().toStdString()), std::string::npos);
    // Record 0, the one just changed, is stored as an argon2id hash.
    EXPECT_TRUE(StoredPasswords()[0].starts_with("$argon2id$"));

    Text loginTitle;
    // Done by hand because RunProgram is not used here: this run's login handler only reads the
    // title and quits.
    QFile::remove(ToQString(Folder() + "/Edition.ini"));
    CloseAllPasswordDatabases();
    RunProgramInRuntime([&] {
        ProgramFolder = Folder();
        AnswerWindow(kLogin, [&] {
            loginTitle = FromQString(ShownWindow(kLogin)->windowTitle());
            Click(kLogin, "退出");
        });
        LoadWindow(kLogin, {}, true);
    });
    // The stored value no longer verifies as 793, so the title loses the initial-password hint.
    EXPECT_EQ(loginTitle, "Korvel代收货款管理系统") << "the initial-password hint stays";

    // The new password and the master password both pass, the other user's password still works,
    // and the old 793 is refused with the login's usual message.
    EXPECT_TRUE(RunProgram(0, fresh));
    EXPECT_TRUE(RunProgram(0, kMaster));
    EXPECT_TRUE(RunProgram(1, "abc")) << "another user's password changed";
    AnswerNextMessageBox();
    EXPECT_FALSE(RunProgram(0, "793"));
    ASSERT_FALSE(MessageBoxes().empty());
    EXPECT_EQ(MessageBoxes().back().text, "密码不正确，重新输入。");
}

TEST_F(PasswordWindow, CancelAndTheTitleBarWriteNothing) {
    test_users::WriteUsers(Folder(), {{"超级用户", "793"}});
    // Read before the run so the file can be compared byte for byte afterwards.
    const Bytes before = ReadWholeFile(DatabasePath());
    const auto fillThen = [](std::function<void()> close) {
        return [close] {
            TypeText(kWindow, "旧密码", "793");
            TypeText(kWindow, "新密码", "new");
            TypeText(kWindow, "核对", "new");
            close();
        };
    };
    // The first session closes with 取消 and the second with the title bar, both after filling all
    // three boxes.
    ASSERT_TRUE(RunProgram(0, "793", {fillThen([] { Click(kWindow, "取消"); }), fillThen([] {
                                          CloseByUser(kWindow);
                                      })}));
    EXPECT_FALSE(IsWindowLoaded(kWindow));
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ(ReadWholeFile(DatabasePath()), before);
}

// The file refuses the update as a damaged or protected file would.
TEST_F(PasswordWindow, AFailedWriteIsToldAndKeepsTheWindowAndTheOldPassword) {
    test_users::WriteUsers(Folder(), {{"超级用户", "793"}});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ToQString(DatabasePath()).toUtf8().constData(), &db), SQLITE_OK);
    // The trigger aborts any UPDATE on records, so the window's write fails while reads still
    // work.
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE UPDATE ON records "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Taken after the trigger is made, so it is the state the window must leave unchanged.
    const Texts before = StoredPasswords();
    AnswerNextMessageBox();
    bool stayed = false;
    ASSERT_TRUE(RunProgram(0, "793", {[&] {
                               Submit("793", "new", "new");
                               stayed = IsWindowLoaded(kWindow);
                               if (stayed) Click(kWindow, "取消");
                           }}));
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0], (MessageRecord{kNotSet, kWarning, kTitle}));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(StoredPasswords(), before);
}

// Without the user's record there is nothing to change: the window closes without a word, and an
// opening never makes a password file of its own.
TEST_F(PasswordWindow, WithoutTheUsersRecordTheWindowClosesSilently) {
    // In the first session the file is removed, or rewritten with only the super user, before the
    // window closes. The second session then tries a change for the user of list entry 1, who no
    // longer has a record.
    const struct {
        const char* name;
        std::function<void(const Text& path)> change;
    } cases[] = {
        {"file removed", [](const Text& path) { QFile::remove(ToQString(path)); }},
        {"user gone",
         [](const Text& path) {
             QFile::remove(ToQString(path));
             ASSERT_TRUE(CreatePasswordDatabase(path, {"用户名", "密码"},
                                                {{"超级用户", test_users::HashOf("793")}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        test_users::WriteUsers(Folder(), {{"超级用户", "793"}, {"张三", "abc"}});
        // Only the user-gone case leaves a file behind; after a removal, the opening must not
        // create one.
        const bool hadFile = c.name == std::string_view("user gone");
        bool closed = false;
        ASSERT_TRUE(RunProgram(1, "abc",
                               {[&] {
                                    c.change(DatabasePath());
                                    CloseByUser(kWindow);
                                },
                                [&] {
                                    Submit("abc", "new", "new");
                                    closed = !IsWindowLoaded(kWindow);
                                    if (!closed) Click(kWindow, "取消");
                                }}));
        EXPECT_TRUE(closed);
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_EQ(QFile::exists(ToQString(DatabasePath())), hadFile);
        if (hadFile) {
            // The rewritten super-user record must be untouched by the refused change.
            EXPECT_TRUE(VerifyPassword("793", StoredPasswords()[0]));
        }
    }
}

}  // namespace
