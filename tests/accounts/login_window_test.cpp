// The login window over a real password database in a temporary program folder.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "accounts/accounts_bindings.h"
#include "accounts_fixture.h"
#include "app/globals.h"
#include "platform/data/password_store.h"
#include "platform/forms/application.h"
#include "platform/forms/unit_handles.h"
#include "user_database.h"

using namespace runtime_testing;
using test_users::Users;

namespace {

// Drives the login window through the program's real start-up over a password database written
// into a temporary program folder, and checks what a user sees and what the program keeps. Each
// test writes records with the test_users helpers and queues answers for the message boxes it
// expects. RunLogin then registers a handler and loads the window modally inside
// RunProgramInRuntime, and the handler acts as a user while the window is shown. RunLogin's result
// tells whether control came back from that load, which the tests read as a user getting past the
// login. Afterwards the tests compare CurrentUser, SuperUserPassword and the recorded message
// boxes with their case tables.
const Text kWindow = "LoginWindow";
const Text kMaster = "qabrel";
const Text kWrongPassword = "密码不正确，重新输入。";
const Text kPickAUser = "请选择用户名称。";

// Looked up on each call rather than held, so every case reads the window that is shown at that
// moment.
QWidget* LoginWidget() { return ShownWindow(kWindow); }

// Units are found by their stored object names. findChild gives null for an absent name, and
// callers use the result without a check.
QComboBox* UserList() { return LoginWidget()->findChild<QComboBox*>(ToQString("组合框1")); }
QLineEdit* PasswordBox() { return LoginWidget()->findChild<QLineEdit*>(ToQString("用户密码")); }

// Whether the user list drops down, as a user sees it: once the window has the keyboard, which
// comes with the window system's next events.
bool ListDropsDown() {
    // qWaitFor keeps processing events and polls until the list's popup is visible or 60000 ms
    // pass. It returns false on timeout, so a list that never drops down fails the caller's
    // expectation instead of hanging the test.
    return QTest::qWaitFor([] { return UserList()->view()->isVisible(); }, 60000);
}

class LoginWindow : public AccountsTest {
protected:
    // Loads the login window as the start-up road does; true when a user got past it.
    bool RunLogin(Handler actions = {}) {
        // The handler is registered before the modal load so it is in place when the window
        // appears. With no actions nothing is registered: the tests that pass none expect the
        // program to end before the window waits for a user.
        if (actions) AnswerWindow(kWindow, std::move(actions));
        bool passed = false;
        // passed is set only after LoadWindow returns. When the program ends during the load
        // (quit, close, a held lock or an unusable database), that step is never reached and the
        // result stays false.
        RunProgramInRuntime([&] {
            // Set inside the runtime so the window's start-up code looks for the database and the
            // lock file in this test's folder.
            ProgramFolder = Folder();
            LoadWindow(kWindow, {}, true);
            passed = true;
        });
        return passed;
    }

    // The messages shown, as text and title.
    std::vector<Text> MessageTexts() const {
        // Keeps only the text of each message, dropping type and title, for tests that compare the
        // messages' order alone.
        std::vector<Text> texts;
        for (const MessageRecord& m : MessageBoxes()) texts.push_back(m.text);
        return texts;
    }
};

// One case has a single record and one has three. The list must show every record's name in stored
// order, starting with the super user's record.
TEST_F(LoginWindow, ListsTheSuperUserThenRecordsTwoToNInOrder) {
    const struct {
        const char* name;
        Users users;
        Texts listed;
    } cases[] = {
        {"one record", {{"超级用户", "793"}}, {"超级用户"}},
        {"three records",
         {{"超级用户", "1"}, {"张三", "2"}, {"李四", "3"}},
         {"超级用户", "张三", "李四"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty folder; removing and recreating it drops the previous case's
        // database and lock file.
        m_folder.remove();
        ASSERT_TRUE(QDir().mkpath(m_folder.path()));
        test_users::WriteUsers(Folder(), c.users);
        Texts listed;
        int picked = 0;
        bool droppedDown = false;
        // The handler closes the window as a user would, which ends the program without a login,
        // so RunLogin must report false.
        EXPECT_FALSE(RunLogin([&] {
            QComboBox* list = UserList();
            for (int i = 0; i < list->count(); ++i)
                listed.push_back(FromQString(list->itemText(i)));
            // -1 is QComboBox's index when no entry is selected.
            picked = list->currentIndex();
            // The drop-down is checked while the window is still open; the handler closes the
            // window only as its last step.
            droppedDown = ListDropsDown();
            CloseByUser(kWindow);
        }));
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(picked, -1) << "no user is picked when the window opens";
        EXPECT_TRUE(droppedDown);
    }
}

// The hint shows only while the stored value verifies as 793. A hash of 7930 and a clear 793 that
// is no hash both give the plain title.
TEST_F(LoginWindow, TitleHintsOnlyWhileTheSuperUserHasTheInitialPassword) {
    const struct {
        const char* name;
        Text stored;
        Text title;
    } cases[] = {
        {"initial password", test_users::HashOf("793"),
         "Korvel代收货款管理系统-超级用户初始密码是793"},
        {"changed password", test_users::HashOf("7930"), "Korvel代收货款管理系统"},
        {"clear value that is no hash", "793", "Korvel代收货款管理系统"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.remove();
        ASSERT_TRUE(QDir().mkpath(m_folder.path()));
        // Raw records store the value exactly as given, unhashed, which is what lets the third
        // case put a clear 793 in the field.
        test_users::WriteRawRecords(Folder(), {"用户名", "密码"}, {{"超级用户", c.stored}});
        Text title;
        RunLogin([&] {
            title = FromQString(LoginWidget()->windowTitle());
            Click(kWindow, "退出");
        });
        EXPECT_EQ(title, c.title);
        // SuperUserPassword must hold the stored field exactly as read, whether it is a hash or
        // not.
        EXPECT_EQ(SuperUserPassword, c.stored);
    }
}

// One login attempt: the records written, the list index picked (also an index into users), what
// is typed, and the warning expected.
struct LoginCase {
    const char* name;
    Users users;
    int pick;  // -1: nobody picked
    Text typed;
    Text message;  // empty: the login passes
};

TEST_F(LoginWindow, ChecksThePickedUsersPasswordExactly) {
    const Users staff = {{"超级用户", "793"}, {"张三", "abc"}};
    // Each password comparison is exact: case, trailing blanks and an empty box all count. The
    // master password passes for any picked user, but only in the same case. With a name stored
    // twice, the first record of that name is checked even when the second entry is picked:
    // picking index 2 and typing "b" is refused, while "a" passes.
    const LoginCase cases[] = {
        {"super user, own password", staff, 0, "793", ""},
        {"other user, own password", staff, 1, "abc", ""},
        {"master password, other user", staff, 1, kMaster, ""},
        {"master password, super user", staff, 0, kMaster, ""},
        {"wrong password", staff, 1, "abd", kWrongPassword},
        {"another user's password", staff, 1, "793", kWrongPassword},
        {"letter case differs", staff, 1, "ABC", kWrongPassword},
        {"trailing blank", staff, 1, "abc ", kWrongPassword},
        {"master password in capitals", staff, 1, "QABREL", kWrongPassword},
        {"empty box, stored password", staff, 1, "", kWrongPassword},
        {"empty box, empty stored password", {{"超级用户", "793"}, {"张三", ""}}, 1, "", ""},
        {"nobody picked", staff, -1, "793", kPickAUser},
        {"nobody picked, master password", staff, -1, kMaster, kPickAUser},
        {"nobody picked, a record with an empty name",
         {{"超级用户", "793"}, {"", ""}},
         -1,
         "",
         kPickAUser},
        {"same name twice: the first is checked",
         {{"超级用户", "1"}, {"张三", "a"}, {"张三", "b"}},
         2,
         "b",
         kWrongPassword},
        {"same name twice: the first one's password",
         {{"超级用户", "1"}, {"张三", "a"}, {"张三", "b"}},
         2,
         "a",
         ""},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        test_users::WriteUsers(Folder(), c.users);
        // Cleared so that a user left over from a previous case cannot satisfy this case's
        // expectation.
        CurrentUser.clear();
        // A refused attempt shows exactly one modal message, so its answer must be queued before
        // the click.
        if (!c.message.empty()) AnswerNextMessageBox();
        Text left;
        const bool passed = RunLogin([&] {
            test_users::PickUser(c.pick);
            TypeText(kWindow, "用户密码", c.typed);
            Click(kWindow, "确定");
            // A passing login takes the window away, so the password box is read only when the
            // window is still loaded. The handler then closes the window, which ends the program.
            if (IsWindowLoaded(kWindow)) {
                left = FromQString(PasswordBox()->text());
                CloseByUser(kWindow);
            }
        });
        if (c.message.empty()) {
            EXPECT_TRUE(passed);
            // In the duplicate-name case, pick 2 bears the same name as record 1, so the expected
            // user is the name either way.
            EXPECT_EQ(CurrentUser, c.users[c.pick].first);
            EXPECT_TRUE(MessageBoxes().empty());
        } else {
            EXPECT_FALSE(passed);
            EXPECT_EQ(CurrentUser, "");
            ASSERT_EQ(MessageBoxes().size(), 1u);
            EXPECT_EQ(MessageBoxes()[0], (MessageRecord{c.message, 0x30, "密码提示"}));
            // A wrong password is wiped; without a pick the box keeps what was typed.
            EXPECT_EQ(left, c.message == kWrongPassword ? Text{} : c.typed);
        }
    }
}

// Return that a unit leaves goes to 确定, drawn as the default, and does what its click does; a
// button with the keyboard answers it itself.
TEST_F(LoginWindow, ReturnPressesTheDefaultButton) {
    const struct {
        const char* name;
        KeyInUnit press;
        Text typed;
        Text pressed;
        Text message;  // empty: a press of 确定 logs in
    } cases[] = {
        {"Return in the password box", {"用户密码", Qt::Key_Return}, "abc", "确定", ""},
        {"keypad Enter", {"用户密码", Qt::Key_Enter, Qt::KeypadModifier}, "abc", "确定", ""},
        {"Return in the user list", {"组合框1", Qt::Key_Return}, "abc", "确定", ""},
        {"wrong password", {"用户密码", Qt::Key_Return}, "abd", "确定", kWrongPassword},
        {"Return on the quit button", {"退出", Qt::Key_Return}, "abc", "退出", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        test_users::WriteUsers(Folder(), {{"超级用户", "793"}, {"张三", "abc"}});
        CurrentUser.clear();
        if (!c.message.empty()) AnswerNextMessageBox();
        Text pressed;
        const bool passed = RunLogin([&] {
            // Each button's clicked signal records the button's name, so the test sees which
            // button the key reached. The button is the connection's context object, so the
            // connection goes away with the button.
            for (const char* name : {"确定", "退出"}) {
                auto* button = LoginWidget()->findChild<QPushButton*>(ToQString(name));
                QObject::connect(button, &QPushButton::clicked, button,
                                 [&pressed, name] { pressed = name; });
            }
            test_users::PickUser(1);
            TypeText(kWindow, "用户密码", c.typed);
            PressKey(kWindow, c.press);
            // After a press of 退出, or after a passing login, the window is gone; only a refused
            // attempt leaves it for the handler to close.
            if (IsWindowLoaded(kWindow)) CloseByUser(kWindow);
        });
        EXPECT_EQ(pressed, c.pressed);
        // Only 确定 with the right password lets a user through; Return on 退出 ends the program the
        // way its click does.
        EXPECT_EQ(passed, c.pressed == "确定" && c.message.empty());
        std::vector<Text> expected;
        if (!c.message.empty()) expected.push_back(c.message);
        EXPECT_EQ(MessageTexts(), expected);
    }
}

// Three attempts run in one session. The first, with nobody picked, gives the pick-a-user message
// and the list drops down again. The second, with a wrong password, puts the focus back in the
// password box and keeps the pick. The third passes, because nothing limits retries.
TEST_F(LoginWindow, AfterEachMessageTheWindowIsShownOnTopWithTheFocusInThePasswordBox) {
    test_users::WriteUsers(Folder(), {{"超级用户", "793"}, {"张三", "abc"}});
    bool onTopDuringMessage = true;
    // This first queued answer runs while the first message is up. It records whether the window
    // had let go of its stay-on-top flag by then.
    AnswerNextMessageBox([&] {
        onTopDuringMessage = LoginWidget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
    AnswerNextMessageBox();
    const bool passed = RunLogin([&] {
        Click(kWindow, "确定");  // nobody picked
        // A failed ASSERT here leaves only the handler lambda, not the test; the expectations
        // after RunLogin still run.
        ASSERT_NE(LoginWidget(), nullptr) << "the window was hidden";
        EXPECT_TRUE(LoginWidget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(ListDropsDown()) << "the list drops down again";

        test_users::PickUser(1);
        TypeText(kWindow, "用户密码", "wrong");
        Click(kWindow, "确定");
        ASSERT_NE(LoginWidget(), nullptr) << "the window was hidden";
        EXPECT_TRUE(LoginWidget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(LoginWidget()->focusWidget(), PasswordBox());
        EXPECT_EQ(UserList()->currentIndex(), 1) << "the picked user stays";

        TypeText(kWindow, "用户密码", "abc");  // nothing counts attempts
        Click(kWindow, "确定");
    });
    EXPECT_FALSE(onTopDuringMessage) << "the message would sit under the window";
    EXPECT_TRUE(passed);
    EXPECT_EQ(CurrentUser, "张三");
    EXPECT_EQ(MessageTexts(), (std::vector<Text>{kPickAUser, kWrongPassword}));
}

// The window has the keyboard when its list drops down at the start, and a user who picks a name
// there types the password at once, without a click.
TEST_F(LoginWindow, AfterThePickAtTheStartThePasswordIsTypedAtOnce) {
    test_users::WriteUsers(Folder(), {{"超级用户", "793"}, {"张三", "abc"}});
    const bool passed = RunLogin([&] {
        ASSERT_TRUE(ListDropsDown());
        EXPECT_EQ(QApplication::activeWindow(), LoginWidget())
            << "the list came before the keyboard";
        QComboBox* users = UserList();
        // A click on the second name in the dropped-down list.
        QAbstractItemView* names = users->view();
        // Clicks at the centre of row 1's rectangle in the popup view's viewport, as a mouse click
        // on the second name would.
        QTest::mouseClick(names->viewport(), Qt::LeftButton, {},
                          names->visualRect(names->model()->index(1, 0)).center());
        ASSERT_FALSE(names->isVisible());
        EXPECT_EQ(users->currentIndex(), 1);
        // Keys go to whatever widget has the focus, so the text only reaches the password box if
        // the pick moved the focus there.
        QWidget* keyboard = QApplication::focusWidget();
        ASSERT_NE(keyboard, nullptr) << "nothing has the keyboard";
        QTest::keyClicks(keyboard, QStringLiteral("abc"));
        EXPECT_EQ(FromQString(PasswordBox()->text()), "abc");
        Click(kWindow, "确定");
    });
    EXPECT_TRUE(passed);
    EXPECT_EQ(CurrentUser, "张三");
}

// The box limit is ten bytes, and a character that would cross it is refused whole. Five Chinese
// characters fill exactly ten, so each counts two; "abcdefghi中" would need eleven, so 中 is
// dropped. Per the same rule, six letters plus a four-byte sequence make ten and are kept, while
// seven letters plus the same sequence make eleven and the sequence is dropped.
TEST_F(LoginWindow, PasswordBoxTakesTenBytesOfWholeCharactersShownAsStars) {
    test_users::WriteUsers(Folder(), {{"超级用户", "793"}});
    const struct {
        Text typed;
        Text kept;
    } cases[] = {
        {"abcdefghij", "abcdefghij"},
        {"abcdefghijk", "abcdefghij"},
        {"abcdefghi中", "abcdefghi"},
        {"中文中文中", "中文中文中"},
        {"abcdef\x81\x30\x81\x30", "abcdef\x81\x30\x81\x30"},
        {"abcdefg\x81\x30\x81\x30", "abcdefg"},
    };
    RunLogin([&] {
        for (const auto& c : cases) {
            // Cleared between cases because the limit counts the box's whole content, not just the
            // new keys.
            PasswordBox()->clear();
            TypeText(kWindow, "用户密码", c.typed);
            EXPECT_EQ(FromQString(PasswordBox()->text()), c.kept)
                << ToQString(c.typed).toStdString();
            EXPECT_EQ(PasswordBox()->displayText(), Masked(PasswordBox()));
        }
        EXPECT_EQ(PasswordBox()->echoMode(), QLineEdit::Password);
        Click(kWindow, "退出");
    });
}

// Two separate runs: the quit button, and the title-bar close after a correct password was typed
// but never submitted. Neither sets a user or shows a message.
TEST_F(LoginWindow, QuitAndCloseEndTheProgramWithoutAUser) {
    test_users::WriteUsers(Folder(), {{"超级用户", "793"}});
    EXPECT_FALSE(RunLogin([] { Click(kWindow, "退出"); }));
    EXPECT_FALSE(RunLogin([] {
        test_users::PickUser(0);
        TypeText(kWindow, "用户密码", "793");
        CloseByUser(kWindow);
    }));
    EXPECT_EQ(CurrentUser, "");
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(LoginWindow, ASecondCopyInTheFolderEndsSilently) {
    test_users::WriteUsers(Folder(), {{"超级用户", "793"}});
    // Holding Edition.ini open exclusively makes the lock look held by another copy. The program
    // must then end before any window or message appears.
    const int held =
        OpenDiskFile(Folder() + "/Edition.ini", FileAccess::ReadWrite, FileSharing::Exclusive);
    // A nonzero value is the open handle; zero would mean the lock file could not be held, and the
    // case would prove nothing.
    ASSERT_NE(held, 0);
    EXPECT_FALSE(RunLogin());
    EXPECT_TRUE(MessageBoxes().empty());
    CloseDiskFile(held);
}

// Each case leaves the database unusable in a different way. In each one, the single message must
// contain the database's full path.
TEST_F(LoginWindow, WithoutAUsablePasswordDatabaseAMessageNamesTheFileAndTheProgramEnds) {
    const struct {
        const char* name;
        std::function<void(const Text& folder)> make;
    } cases[] = {
        {"missing file", [](const Text&) {}},
        {"no records",
         [](const Text& folder) {
             test_users::WriteRawRecords(folder, {"用户名", "密码"}, {});
         }},
        {"no password field",
         [](const Text& folder) {
             test_users::WriteRawRecords(folder, {"用户名", "口令"}, {{"超级用户", "793"}});
         }},
        {"not a database",
         [](const Text& folder) { WriteWholeFile(folder + "/Cipher.edb", Bytes(2048, 'x')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        c.make(Folder());
        AnswerNextMessageBox();
        EXPECT_FALSE(RunLogin());
        ASSERT_EQ(MessageBoxes().size(), 1u);
        EXPECT_NE(MessageBoxes()[0].text.find(Folder() + "/Cipher.edb"), Text::npos);
    }
}

// Only a lock another copy holds ends the program silently: a lock file that cannot be made, in
// a missing folder or where a folder of its name stands, is named first.
TEST_F(LoginWindow, ALockFileThatCannotBeMadeIsNamedBeforeTheProgramEnds) {
    // Creates a folder named Edition.ini inside blocked, so no lock file can be made there. The
    // gone folder is never created at all.
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("blocked/Edition.ini")));
    for (const Text& folder : {Folder() + "/gone", Folder() + "/blocked"}) {
        // Each folder gets its own strict session, whose callback turns whatever it reports into a
        // test failure.
        EndStrictSession();
        BeginStrictSession(
            [](const Text& what) { ADD_FAILURE() << ToQString(what).toStdString(); });
        AnswerNextMessageBox();
        bool passed = false;
        // RunLogin is not used here because it always points ProgramFolder at the fixture's
        // folder.
        RunProgramInRuntime([&] {
            ProgramFolder = folder;
            LoadWindow(kWindow, {}, true);
            passed = true;
        });
        EXPECT_FALSE(passed) << folder;
        ASSERT_EQ(MessageBoxes().size(), 1u) << folder;
        EXPECT_NE(MessageBoxes()[0].text.find(folder + "/Edition.ini"), Text::npos);
    }
}

}  // namespace
