// Rows that another tool wrote, whose stored values do not read back as the list shows them: each
// looks like another row, and modify and delete must refuse it rather than act on that row.
#include "ledger/delete_records.h"
#include "ledger/save_record.h"
#include "ledger_window.h"

namespace {

using runtime_testing::AnswerNextMessageBox;

const Text kRefusal = "这条记录的内容无法准确读取，不能修改或删除。";

struct StoredRow {
    const char* what;
    std::string name;  // UTF-8 bytes, or any others
    bool blob;
    std::string date;
};

// In rowid order, which is list order. Each bad row would be taken for the plain row, or for its
// look-alike.
const StoredRow kRows[] = {
    {"plain", "xy", false, "2012-03-05"},
    {"zero byte", std::string("x\0y", 3), false, "2012-03-05"},
    {"not UTF-8", "x\xFFy", false, "2012-03-05"},
    {"look-alike of not UTF-8", "x\xEF\xBF\xBDy", false, "2012-03-05"},
    {"BLOB", "xy", true, "2012-03-05"},
    {"date in another form", "xy", false, "2012/3/5"},
    {"date with a time of day", "xy", false, "2012-03-05 08:30:00"},
};

class UnreadableRows : public LedgerWindowTest {
protected:
    void SetUp() override {
        LedgerWindowTest::SetUp();
        ASSERT_TRUE(CreateLedgerFile(m_path));
        {
            const RawLedger raw(m_path);
            for (const StoredRow& row : kRows) {
                ASSERT_TRUE(raw.Exec(
                    Text("INSERT INTO daishou (客户名称, 客户地址, 客户电话, 货款金额, 物流名称, "
                         "物流电话, 货单票号, 日期) VALUES (") +
                        (row.blob ? "CAST(? AS BLOB)" : "?") +
                        ", '北京', '1', '10', '顺路', '2', 'W', ?)",
                    {row.name, row.date}));
            }
        }
        ASSERT_TRUE(ConnectLedgerDatabase());
        RefreshLedgerList();
        ASSERT_EQ(Names().size(), std::size(kRows));
    }

    // Every stored byte of every row.
    std::vector<std::string> Table() const {
        return RawLedger(m_path).Lines(
            "SELECT rowid, typeof(客户名称), hex(客户名称), hex(客户地址), hex(客户电话), "
            "hex(货款金额), hex(物流名称), hex(物流电话), hex(货单票号), hex(日期) FROM daishou "
            "ORDER BY rowid");
    }
    Texts Amounts() const {
        Texts amounts;
        for (const std::string& line :
             RawLedger(m_path).Lines("SELECT 货款金额 FROM daishou ORDER BY rowid"))
            amounts.push_back(line);
        return amounts;
    }

    static void Modify(int item, const Text& amount) {
        runtime_testing::SelectItem(kMainWindow, kLedgerList, item);
        EditBox(kMainWindow, "编辑框4").SetContent(amount);
        EditMode = "修改";
        SaveRecord();
    }
};

class UnreadableRow : public UnreadableRows, public ::testing::WithParamInterface<int> {};

TEST_P(UnreadableRow, DeleteRefusesItAndTouchesNoOtherRow) {
    const std::vector<std::string> before = Table();
    ListView(kMainWindow, kLedgerList).SetChecked(GetParam(), true);
    AnswerNextMessageBox();
    DeleteCheckedRecords();
    EXPECT_NE(Messages().back().find(kRefusal), Text::npos) << Messages().back();
    EXPECT_EQ(Table(), before);
}

TEST_P(UnreadableRow, ModifyRefusesItAndChangesNothing) {
    const std::vector<std::string> before = Table();
    AnswerNextMessageBox();
    Modify(GetParam(), "99");
    EXPECT_EQ(Messages(), Texts{kRefusal});
    EXPECT_EQ(Table(), before);
}

std::string RowName(const ::testing::TestParamInfo<int>& info) {
    std::string name = kRows[info.param].what;
    for (char& c : name) {
        if (c == ' ' || c == '-') c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, UnreadableRow, ::testing::Values(1, 2, 4, 5, 6), RowName);

TEST_F(UnreadableRows, OtherRowsStillModifyAndDelete) {
    Modify(0, "99");
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Amounts(), (Texts{"99", "10", "10", "10", "10", "10", "10"}));

    // A refused row among the ticked ones does not stop the others.
    const ListView list(kMainWindow, kLedgerList);
    list.SetChecked(2, true);
    list.SetChecked(3, true);
    AnswerNextMessageBox();
    AnswerNextMessageBox();
    DeleteCheckedRecords();
    const Texts messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find(kRefusal), Text::npos);
    EXPECT_EQ(messages[1], "删除" + Utf8BytesToText(kRows[3].name) + "成功");
    EXPECT_EQ(RawLedger(m_path).Lines("SELECT rowid FROM daishou ORDER BY rowid"),
              (std::vector<std::string>{"1", "2", "3", "5", "6", "7"}));
}

}  // namespace
