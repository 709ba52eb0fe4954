#include "ledger/ledger_list.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "ledger/ledger_record.h"
#include "platform/files/files.h"
#include "platform/forms/unit_handles.h"

namespace {

const Text kTotalPrefix = "当前合计代收货款有： ";
// recording.ini's label shows no more of the file than this.
constexpr int kUseTimeBytes = 64;
// 货款金额 among kLedgerTextFields.
constexpr std::size_t kAmountField = 3;

// False until a connect has found a good ledger, so that a bad file is reported once, at the
// connect, not again at every refresh.
bool g_connected = false;
// A lock passes, unlike the other faults: the file is tried again at each refresh but the one
// right after the connect, which has only just waited for it.
bool g_locked = false;
bool g_retryLocked = false;
// The list items, ascending, whose cells do not show their stored record exactly.
std::vector<int> g_unreadableItems;

Text LedgerPath() { return GetProgramFolder() + "/" + kLedgerFileName; }

Text LockedMessage(const Text& path) {
    return "账本文件 " + path +
           " 正被其他程序使用，现在无法读取，账本暂时为空。"
           "等该程序放开文件后，下次刷新列表时会重新读取。";
}

Text ConnectFault(const ConnectResult& result, const Text& path) {
    switch (result.status) {
        case ConnectStatus::Connected:
            return {};
        case ConnectStatus::Missing:
            return "找不到账本文件 " + path + "，账本为空。";
        case ConnectStatus::NotFile:
            return "账本文件 " + path + " 不是普通文件（" + result.detail + "），账本为空。";
        case ConnectStatus::Unreadable:
            return "账本文件 " + path + " 无法打开读取，账本为空。";
        case ConnectStatus::Locked:
            return LockedMessage(path);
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
void OpenUnderFilter(RecordSet& set) {
    const bool opened = ListFilter.empty() ? set.OpenTable(kLedgerTable)
                                           : set.OpenTableWhere(kLedgerTable, ListFilter);
    if (!opened && g_connected) {
        ShowMessageBox(set.FileLocked()
                           ? LockedMessage(set.FilePath())
                           : "读取账本文件 " + set.FilePath() + " 失败：" + set.LastError(),
                       kWarningMessage);
    }
}

// Adds without the rounding noise that plain addition gathers over many amounts (Neumaier).
// Beside it runs the plain sum of every amount, which is what stands when the compensated one
// cannot: past the range of a double its correction becomes inf - inf.
class AmountSum {
public:
    void Add(double value) {
        m_plain += value;
        if (!std::isfinite(value)) return;
        const double t = m_sum + value;
        if (std::fabs(m_sum) >= std::fabs(value)) {
            m_compensation += (m_sum - t) + value;
        } else {
            m_compensation += (value - t) + m_sum;
        }
        m_sum = t;
    }
    double Total() const {
        const double compensated = m_sum + m_compensation;
        if (std::isfinite(compensated) && std::isfinite(m_plain)) return compensated;
        // Amounts of both infinities leave the plain sum no number either; the finite amounts
        // alone still add up to one (m_sum is their plain sum).
        return std::isnan(m_plain) ? m_sum : m_plain;
    }

private:
    double m_sum = 0;
    double m_compensation = 0;
    double m_plain = 0;
};

// Connects and names what keeps the ledger from being read.
bool ConnectLedger() {
    const Text path = LedgerPath();
    const ConnectResult result =
        ConnectAccessDatabase(kMainWindow, kLedgerConnection, path, {}, {LedgerTableSpec()});
    BindRecordSet(kMainWindow, kLedgerRecordSet, kLedgerConnection);
    g_connected = result.status == ConnectStatus::Connected;
    g_locked = result.status == ConnectStatus::Locked;
    if (!g_connected) ShowMessageBox(ConnectFault(result, path), kWarningMessage);
    return g_connected;
}

void ShowTotals(int count, const AmountSum& sum) {
    Unit(kMainWindow, "标签10").SetCaption(kTotalPrefix + ToText(count) + " 张");
    Unit(kMainWindow, "标签12").SetCaption(kTotalPrefix + ToText(sum.Total()) + " 元");
}

}  // namespace

bool ConnectLedgerDatabase() {
    g_retryLocked = false;
    return ConnectLedger();
}

bool LedgerRowReadsExactly(int item) {
    return !std::binary_search(g_unreadableItems.begin(), g_unreadableItems.end(), item);
}

void RefreshLedgerList() {
    if (g_locked && std::exchange(g_retryLocked, true)) ConnectLedger();
    RecordSet set(kMainWindow, kLedgerRecordSet);
    OpenUnderFilter(set);
    const ListView list(kMainWindow, kLedgerList);
    list.DeleteAllItems();
    g_unreadableItems.clear();
    const int n = set.GetRecordCount();
    Text cell;
    Text storedDate;
    DateTime date;
    // The totals come from the rows the list shows, so that the set is read once.
    AmountSum sum;
    for (int i = 0; i < n; ++i) {
        const int item = list.InsertItem();
        bool exact = true;
        for (std::size_t c = 0; c < kLedgerTextFields.size(); ++c) {
            cell.clear();
            const bool readsBack = set.ReadTextField(kLedgerTextFields[c], cell);
            exact = exact && readsBack;
            list.SetCellText(item, static_cast<int>(c), cell);
            if (c == kAmountField) sum.Add(ToNumber(cell));
        }
        date = DateTime();
        set.ReadDateField(kLedgerDateField, date);
        cell = ToText(date);
        // The row's condition names the day alone: a date stored in another form, or with a time
        // of day, finds another row's record, or none.
        storedDate.clear();
        exact = set.ReadTextField(kLedgerDateField, storedDate) && exact && storedDate == cell &&
                date == DayOf(date);
        list.SetCellText(item, 7, cell);
        if (!exact) g_unreadableItems.push_back(item);
        set.MoveNextRecord();
    }
    set.CloseRecordSet();
    ShowTotals(n, sum);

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
