// Keyword refreshes with and without the search index, at 100,000 and 1,000,000 realistic rows:
// what the index costs in file size, in building it once and in each add, and what it saves on
// keywords that start with a wildcard. Each refresh goes through RefreshLedgerList on a fresh
// connection, as a keystroke in the keyword box does.
#include <sys/stat.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/globals.h"
#include "bench/generated_ledger.h"
#include "ledger/entry_buffer.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "ledger/save_record.h"
#include "platform/data/record_set.h"
#include "platform/files/files.h"
#include "platform/forms/application.h"
#include "platform/forms/runtime.h"
#include "platform/forms/unit_handles.h"
#include "platform/text/encoding.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double FileMb(const Text& path) {
    struct stat info {};
    ::stat(TextToUtf8Bytes(path).c_str(), &info);
    return static_cast<double>(info.st_size) / (1024.0 * 1024.0);
}

double Refresh(const Text& keyword) {
    ConnectLedgerDatabase();  // no earlier open's rows are found again
    ListFilter = KeywordCondition(keyword);
    const auto start = Clock::now();
    RefreshLedgerList();
    return MsSince(start);
}

// The median of adds: the store alone (duplicate check, append, write, commit), and the whole
// SaveRecord, which ends in a refresh of the whole table.
void Adds(const char* label, int rows, int* serial) {
    std::vector<double> stores;
    std::vector<double> saves;
    for (int i = 0; i < 5; ++i) {
        const Text waybill = "ADD" + ToText(++*serial);
        LedgerRecord record{{"王秀英", "北京市海淀区9号", "13912345678", "12.5", "顺通安达物流",
                             "010-66666666", waybill},
                            {2012, 3, 5}};
        RecordSet set(kMainWindow, kLedgerRecordSet);
        auto start = Clock::now();
        set.OpenTableWhere(kLedgerTable, DuplicateCondition(waybill));
        set.AppendRecord();
        for (std::size_t f = 0; f < 7; ++f)
            set.WriteTextField(kLedgerTextFields[f], record.texts[f]);
        set.WriteDateField(kLedgerDateField, record.date);
        set.StoreRecord();
        set.CloseRecordSet();
        stores.push_back(MsSince(start));
        record.texts[6] = "SAVE" + ToText(*serial);
        WriteEntryBuffer(record);
        EditMode = "添加";
        start = Clock::now();
        SaveRecord();
        saves.push_back(MsSince(start));
    }
    std::sort(stores.begin(), stores.end());
    std::sort(saves.begin(), saves.end());
    std::printf("add N=%d %s: store %.1f ms, whole SaveRecord %.1f ms\n", rows, label,
                stores[stores.size() / 2], saves[saves.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RunProgramInRuntime([] {
        const Text keywords[] = {
            CarrierName(42), "YD1000000012", "%王秀英%", "%海淀区1%", "%0000012%", "%1234567%",
            "%YD1%",         "%王芳%",       "%",        "%王",       "%王秀"};
        int serial = 0;
        for (const int rows : {100000, 1000000}) {
            QTemporaryDir folder;
            SetProgramFolderForTests(Utf8BytesToText(folder.path().toStdString()));
            const Text path = GetProgramFolder() + "/" + kLedgerFileName;
            CreateLedgerFile(path);
            FillLedger(path, rows);
            LoadWindow(kMainWindow);
            double before[std::size(keywords)];
            for (const bool indexed : {false, true}) {
                record_set_testing::ForceNoSearchIndex(!indexed);
                const auto start = Clock::now();
                ConnectLedgerDatabase();  // builds what the file lacks
                const char* label = indexed ? "with index" : "without";
                std::printf("connect N=%d %s: %.0f ms, file %.1f MB\n", rows, label, MsSince(start),
                            FileMb(path));
                Adds(label, rows, &serial);
                for (std::size_t k = 0; k < std::size(keywords); ++k) {
                    double best = 1e300;
                    for (int i = 0; i < 3; ++i) best = std::min(best, Refresh(keywords[k]));
                    if (!indexed) {
                        before[k] = best;
                        continue;
                    }
                    const ListView list(kMainWindow, kLedgerList);
                    std::printf("refresh N=%d '%s' (%d rows): %.1f ms, without index %.1f ms\n",
                                rows, TextToUtf8Bytes(keywords[k]).c_str(), list.ItemCount(), best,
                                before[k]);
                }
                std::fflush(stdout);
            }
            record_set_testing::ForceNoSearchIndex(false);
            ListFilter.clear();
            UnloadWindow(kMainWindow);
        }
        EndProgram();
    });
}
