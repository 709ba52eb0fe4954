// Values far longer than any edit box shows go through the entry buffer and a save whole.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "app/globals.h"
#include "ledger/entry_buffer.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "ledger/save_record.h"
#include "platform/data/record_set.h"
#include "platform/forms/unit_handles.h"
#include "platform/text/encoding.h"
#include "support/runtime_fixture.h"

namespace {

using runtime_testing::MessageBoxes;

const Text kKeywordBox = "编辑框7";
using Stored = std::vector<std::string>;

// A value of about bytes bytes of Chinese characters and letters, different for each seed.
Text LongValue(std::size_t bytes, char seed) {
    Text value;
    while (value.size() < bytes) value += Text("货") + seed + "款";
    return value;
}

// A text of bytes bytes at least, of whole copies of piece.
Text Repeated(const Text& piece, std::size_t bytes) {
    Text text;
    while (text.size() < bytes) text += piece;
    return text;
}

class LongValues : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        m_path = Folder() + "/" + kLedgerFileName;
        ListFilter.clear();
        SelectedRecordCondition.clear();
        BindLedgerHandlers();
        LoadWindow(kMainWindow);
        ASSERT_TRUE(CreateLedgerFile(m_path));
        ASSERT_TRUE(ConnectLedgerDatabase());
    }
    void TearDown() override {
        UnloadWindow(kMainWindow);
        RuntimeTest::TearDown();
    }

    void Save(const Text& mode) {
        EditMode = mode;
        SaveRecord();
    }

    // The stored records' text fields as the file holds them, read past the program.
    std::vector<Stored> StoredTexts() const {
        sqlite3* db = nullptr;
        sqlite3_open(TextToUtf8Bytes(m_path).c_str(), &db);
        std::string sql = "SELECT ";
        for (std::size_t i = 0; i < kLedgerTextFields.size(); ++i)
            sql += (i ? ", " : "") + TextToUtf8Bytes(kLedgerTextFields[i]);
        sql += " FROM daishou ORDER BY rowid";
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
        std::vector<Stored> rows;
        while (sqlite3_step(select) == SQLITE_ROW) {
            Stored row;
            for (int c = 0; c < static_cast<int>(kLedgerTextFields.size()); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
                row.emplace_back(text ? text : "",
                                 static_cast<std::size_t>(sqlite3_column_bytes(select, c)));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        return rows;
    }

    // Byte for byte; a failure names the field and the lengths, not megabytes of text.
    static void ExpectStored(const Stored& stored, const LedgerRecord& record) {
        ASSERT_EQ(stored.size(), record.texts.size());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const std::string expected = TextToUtf8Bytes(record.texts[i]);
            EXPECT_TRUE(stored[i] == expected) << "field " << i << ": " << stored[i].size()
                                               << " bytes stored of " << expected.size();
        }
    }

    Text m_path;
};

TEST_F(LongValues, AModifiedRecordOfMegabyteCellsIsStoredUnchanged) {
    LedgerRecord record;
    for (std::size_t i = 0; i < record.texts.size(); ++i)
        record.texts[i] = LongValue(1 << 20, static_cast<char>('a' + i));
    record.date = {2012, 3, 5};
    {
        RecordSet set(kMainWindow, kLedgerRecordSet);
        ASSERT_TRUE(set.OpenTable(kLedgerTable));
        set.AppendRecord();
        for (std::size_t i = 0; i < record.texts.size(); ++i)
            set.WriteTextField(kLedgerTextFields[i], record.texts[i]);
        set.WriteDateField(kLedgerDateField, record.date);
        ASSERT_TRUE(set.StoreRecord());
        set.CloseRecordSet();
    }
    RefreshLedgerList();

    // Selecting the row fills the buffer from the file; saving it changed must change only the
    // amount.
    runtime_testing::SelectItem(kMainWindow, kLedgerList, 0);
    EXPECT_TRUE(ReadEntryBuffer() == record);
    record.texts[3] = "12";
    EditBox(kMainWindow, kEntryTextUnits[3]).SetContent("12");
    Save("修改");
    EXPECT_TRUE(MessageBoxes().empty());
    ASSERT_EQ(StoredTexts().size(), 1u);
    ExpectStored(StoredTexts()[0], record);
}

TEST_F(LongValues, AnAddedValueOfAHundredKilobytesIsStoredWhole) {
    LedgerRecord record{{"客户", "地址", "电话", "10", "物流", "物流电话", "W1"}, {2012, 3, 5}};
    for (const std::size_t field : {std::size_t{1}, std::size_t{6}}) {
        SCOPED_TRACE(field);
        record.texts[field] = LongValue(100 * 1024, static_cast<char>('0' + field));
        WriteEntryBuffer(record);
        Save("添加");
        ASSERT_TRUE(MessageBoxes().empty());
        ExpectStored(StoredTexts().back(), record);
    }
}

// The keyword box takes a keyword far longer than any real one, and refuses what the database
// could not search for.
TEST_F(LongValues, AKeywordAtTheBoxLimitFindsItsRecordAndOneBeyondIsCut) {
    const std::size_t limit = 10000;
    const Text atLimit = "ab" + Repeated("货", limit - 2);
    // About 17,000 Chinese characters, found in the record's name if the box let them through.
    const Text pasted = "a" + Repeated("货", 34000);
    const Texts names = {atLimit, pasted};
    for (const Text& name : names) {
        WriteEntryBuffer({{name, "地址", "电话", "10", "物流", "物流电话", name}, {2012, 3, 5}});
        Save("添加");
    }
    const ListView list(kMainWindow, kLedgerList);
    ASSERT_EQ(list.ItemCount(), 2);

    runtime_testing::TypeText(kMainWindow, kKeywordBox, atLimit);
    EXPECT_TRUE(EditBox(kMainWindow, kKeywordBox).Content() == atLimit);
    ASSERT_EQ(list.ItemCount(), 1);
    EXPECT_TRUE(list.CellText(0, 0) == atLimit);

    // The box keeps the whole characters that fit: one byte short of the limit.
    runtime_testing::TypeText(kMainWindow, kKeywordBox, pasted);
    const Text kept = EditBox(kMainWindow, kKeywordBox).Content();
    EXPECT_EQ(kept.size(), limit - 1);
    EXPECT_TRUE(kept == pasted.substr(0, kept.size()));
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_TRUE(MessageBoxes().empty());
}

// Should the database still refuse a search, the user reads why in the program's words.
TEST_F(LongValues, ARefusedSearchIsReportedWithoutTheDatabasesWords) {
    // The database looks at a pattern only where a row may match it.
    const Text keyword = Repeated("货", 60000);
    WriteEntryBuffer({{keyword, "地址", "电话", "10", "物流", "物流电话", "W1"}, {2012, 3, 5}});
    Save("添加");
    ListFilter = KeywordCondition(keyword);
    runtime_testing::AnswerNextMessageBox();
    RefreshLedgerList();
    ASSERT_EQ(MessageBoxes().size(), 1u);
    Text text = MessageBoxes()[0].text;
    const Text path = Folder() + "/" + kLedgerFileName;
    ASSERT_NE(text.find(path), Text::npos);
    text.erase(text.find(path), path.size());
    EXPECT_EQ(std::count_if(text.begin(), text.end(),
                            [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }),
              0)
        << ToQString(text).toStdString();
    EXPECT_EQ(ListView(kMainWindow, kLedgerList).ItemCount(), 0);
}

}  // namespace
