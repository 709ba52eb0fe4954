#pragma once
// A program folder that the whole program can start from: one super user with the initial
// password, an empty ledger, the program's handlers bound and a screen to maximise on.

#include "accounts/user_database.h"
#include "app/window_bindings.h"
#include "ledger/ledger_record.h"
#include "support/runtime_fixture.h"

class ProgramFolderTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        BindWindowHandlers();
        runtime_testing::SetScreenSize(1280, 1024);
        test_users::WriteUsers(Folder(), {{"超级用户", "793"}});
        ASSERT_TRUE(CreateLedgerFile(Folder() + "/Record.mdb"));
    }
    void TearDown() override {
        CloseAllPasswordDatabases();
        RuntimeTest::TearDown();
    }
};
