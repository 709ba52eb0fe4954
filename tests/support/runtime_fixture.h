#pragma once
// A strict runtime session in a fresh program folder: every prompt needs a queued answer, and
// one nobody expected fails the test instead of hanging it.

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "platform/files/files.h"
#include "platform/forms/qt_text.h"
#include "platform/testing/runtime_testing.h"

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_testing::BeginStrictSession([](const Text& what) {
            ADD_FAILURE() << "nobody expected " << ToQString(what).toStdString();
        });
        ASSERT_TRUE(m_folder.isValid());
        SetProgramFolderForTests(FromQString(m_folder.path()));
    }

    void TearDown() override {
        EXPECT_EQ(runtime_testing::UnusedAnswers(), 0) << "an answer no prompt took";
        runtime_testing::EndStrictSession();
        runtime_testing::SetScreenSize(0, 0);
        SetProgramFolderForTests({});
    }

    Text Folder() const { return FromQString(m_folder.path()); }

    QTemporaryDir m_folder;
};
