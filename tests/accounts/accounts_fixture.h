#pragma once
// A strict runtime session for the accounts windows: their handlers bound, nobody logged in, and
// no password database left open for the next test.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "accounts/accounts_bindings.h"
#include "app/globals.h"
#include "platform/data/password_store.h"
#include "support/runtime_fixture.h"

class AccountsTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        BindAccountsHandlers();
        CurrentUser.clear();
        SuperUserPassword.clear();
    }
    void TearDown() override {
        CloseAllPasswordDatabases();
        RuntimeTest::TearDown();
    }

    // An empty program folder and a fresh record of prompts, for the next case of a table.
    void StartAfresh() {
        m_folder.remove();
        ASSERT_TRUE(QDir().mkpath(m_folder.path()));
        runtime_testing::EndStrictSession();
        runtime_testing::BeginStrictSession([](const Text& what) {
            ADD_FAILURE() << "nobody expected " << ToQString(what).toStdString();
        });
    }
};

// The shown window of that name; nullptr when it is not open.
inline QWidget* ShownWindow(const Text& name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == ToQString(name) && widget->isVisible()) return widget;
    return nullptr;
}

// A key pressed in a unit of a shown window that has the keyboard: it reaches the unit and goes on
// to the window when the unit leaves it, as a user's key does.
struct KeyInUnit {
    const char* unit;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = {};
};

inline void PressKey(const Text& window, const KeyInUnit& press) {
    QWidget* unit = ShownWindow(window)->findChild<QWidget*>(ToQString(press.unit));
    ASSERT_NE(unit, nullptr) << ToQString(press.unit).toStdString();
    unit->setFocus();
    QTest::keyClick(unit, press.key, press.modifiers);
}

// What a password box masked with stars shows: one for each character typed.
inline QString Masked(const QLineEdit* box) { return QString(box->text().size(), u'*'); }
