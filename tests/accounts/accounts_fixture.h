#pragma once
// A strict runtime session for the accounts windows: their handlers bound, nobody logged in, and
// no password database left open for the next test.

#include <QApplication>
#include <QDir>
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
