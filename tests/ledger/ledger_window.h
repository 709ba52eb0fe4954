#pragma once
// The main window's ledger against a Record.mdb in a temporary program folder, and a raw
// connection of the test's own, as another program would hold one.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "platform/forms/unit_handles.h"
#include "platform/text/encoding.h"
#include "support/runtime_fixture.h"

class LedgerWindowTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        record_set_testing::SetBusyTimeoutMs(100);
        m_path = Folder() + "/" + kLedgerFileName;
        ListFilter.clear();
        EditMode.clear();
        SelectedRecordCondition.clear();
        BindLedgerHandlers();
        LoadWindow(kMainWindow);
    }
    void TearDown() override {
        UnloadWindow(kMainWindow);
        record_set_testing::SetBusyTimeoutMs(5000);
        RuntimeTest::TearDown();
    }

    static Texts Messages() {
        Texts texts;
        for (const MessageRecord& m : runtime_testing::MessageBoxes()) texts.push_back(m.text);
        return texts;
    }
    static Texts Names() {
        const ListView list(kMainWindow, kLedgerList);
        Texts names;
        for (int i = 0; i < list.ItemCount(); ++i) names.push_back(list.CellText(i, 0));
        return names;
    }

    Text m_path;
};

// A connection of the test's own to the ledger file.
class RawLedger {
public:
    explicit RawLedger(const Text& path) { sqlite3_open(TextToUtf8Bytes(path).c_str(), &m_db); }
    ~RawLedger() { sqlite3_close(m_db); }
    RawLedger(const RawLedger&) = delete;
    RawLedger& operator=(const RawLedger&) = delete;

    // sql is a program text; values bind as they are, as UTF-8 bytes or any others.
    bool Exec(const Text& sql, const std::vector<std::string>& values = {}) const {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, TextToUtf8Bytes(sql).c_str(), -1, &s, nullptr) != SQLITE_OK)
            return false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            sqlite3_bind_text(s, static_cast<int>(i + 1), values[i].data(),
                              static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    // Each row of the query, its columns joined by "|".
    std::vector<std::string> Lines(const Text& sql) const {
        std::vector<std::string> lines;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db, TextToUtf8Bytes(sql).c_str(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string line;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                line += (c ? "|" : "") + std::string(text ? text : "");
            }
            lines.push_back(line);
        }
        sqlite3_finalize(s);
        return lines;
    }

private:
    sqlite3* m_db = nullptr;
};
