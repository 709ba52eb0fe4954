#include "ledger/ledger_list.h"

#include <cmath>

#include "app/globals.h"
#include "ledger/ledger_record.h"
#include "platform/files/files.h"
#include "platform/forms/unit_handles.h"

namespace {

const Text kTotalPrefix = "当前合计代收货款有： ";
// recording.ini's label shows no more of the file than this.
constexpr int kUseTimeBytes = 64;

// False until a connect has found a good ledger, so that a bad file is reported once, at the
// connect, not again at every refresh.
bool g_connected = false;

Text LedgerPath() { return GetProgramFolder() + "/" + kLedgerFileName; }

Text ConnectFault(const ConnectResult& result, const Text& path) {
    switch (result.status) {
        case ConnectStatus::Connected:
            return {};
        case ConnectStatus::Missing:
            return "找不到账本文件 " + path + "，账本为空。";
        case ConnectStatus::Empty:
            return "账本文件 " + path + " 是空文件（0 字节），账本为空。";
        case ConnectStatus::NotDatabase:
            return "账本文件 " + path + " 不是本软件的数据库（" + result.detail + "），账本为空。";
        case ConnectStatus::WrongTable:
            return "账本文件 " + path + " 中没有本软件的账本表（" + result.detail +
                   "），账本为空。";
    }
    return {};
}

// Opens the set under ListFilter; a failure is reported with the file's name and leaves the set
// empty.
bool OpenUnderFilter(RecordSet& set, bool report) {
    const bool opened = ListFilter.empty() ? set.OpenTable(kLedgerTable)
                                           : set.OpenTableWhere(kLedgerTable, ListFilter);
    if (!opened && report && g_connected) {
        ShowMessageBox("读取账本文件 " + set.FilePath() + " 失败：" + set.LastError(),
                       kWarningMessage);
    }
    return opened;
}

// Adds without the rounding noise that plain addition gathers over many amounts (Neumaier).
class AmountSum {
public:
    void Add(double value) {
        if (!std::isfinite(value)) return;
        const double t = m_sum + value;
        if (std::fabs(m_sum) >= std::fabs(value)) {
            m_compensation += (m_sum - t) + value;
        } else {
            m_compensation += (value - t) + m_sum;
        }
        m_sum = t;
    }
    double Total() const { return m_sum + m_compensation; }

private:
    double m_sum = 0;
    double m_compensation = 0;
};

}  // namespace

bool ConnectLedgerDatabase() {
    const Text path = LedgerPath();
    const ConnectResult result =
        ConnectAccessDatabase(kMainWindow, kLedgerConnection, path, {}, {LedgerTableSpec()});
    BindRecordSet(kMainWindow, kLedgerRecordSet, kLedgerConnection);
    g_connected = result.status == ConnectStatus::Connected;
    if (!g_connected) ShowMessageBox(ConnectFault(result, path), kWarningMessage);
    return g_connected;
}

void RefreshLedgerList() {
    RecordSet set(kMainWindow, kLedgerRecordSet);
    OpenUnderFilter(set, true);
    const ListView list(kMainWindow, kLedgerList);
    list.DeleteAllItems();
    const int n = set.GetRecordCount();
    Text cell;
    DateTime date;
    for (int i = 0; i < n; ++i) {
        const int item = list.InsertItem();
        for (std::size_t c = 0; c < kLedgerTextFields.size(); ++c) {
            cell.clear();
            set.ReadTextField(kLedgerTextFields[c], cell);
            list.SetCellText(item, static_cast<int>(c), cell);
        }
        date = DateTime();
        set.ReadDateField(kLedgerDateField, date);
        list.SetCellText(item, 7, ToText(date));
        set.MoveNextRecord();
    }
    set.CloseRecordSet();
    UpdateLedgerTotals();

    const Text usePath = GetProgramFolder() + "/" + kUseTimeFileName;
    Unit previous(kMainWindow, "标签19");
    if (!FileExists(usePath)) {
        previous.SetCaption("第一次使用！");
    } else if (IsRegularFile(usePath)) {
        previous.SetCaption(GetLeftText(ToText(ReadWholeFile(usePath)), kUseTimeBytes));
    } else {
        // A pipe would block every refresh and a message box would come at every keystroke of
        // the filter; the label names it instead, and what stands there is left alone.
        previous.SetCaption(kUseTimeFileName + " 不是普通文件");
    }
    WriteWholeFile(usePath, TextToBytes(ToText(GetCurrentDateTime())));
    Unit(kMainWindow, "标签20").SetCaption(ToText(GetCurrentDateTime()));
}

void UpdateLedgerTotals() {
    RecordSet set(kMainWindow, kLedgerRecordSet);
    // The list pass has just reported a failed open.
    OpenUnderFilter(set, false);
    const int n = set.GetRecordCount();
    AmountSum sum;
    Text amount;
    for (int i = 0; i < n; ++i) {
        amount.clear();
        set.ReadTextField(kLedgerTextFields[3], amount);
        sum.Add(ToNumber(amount));
        set.MoveNextRecord();
    }
    set.CloseRecordSet();
    Unit(kMainWindow, "标签10").SetCaption(kTotalPrefix + ToText(n) + " 张");
    Unit(kMainWindow, "标签12").SetCaption(kTotalPrefix + ToText(sum.Total()) + " 元");
}
