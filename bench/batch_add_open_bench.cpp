// Opening the batch-add window over a 100,000-row ledger: the created handler builds eight pick
// lists from the ledger list. It goes through the main window, RefreshLedgerList and a modal
// LoadWindow, as the icon bar opens it.
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/globals.h"
#include "bench/generated_ledger.h"
#include "ledger/batch_add_window.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "platform/files/files.h"
#include "platform/forms/application.h"
#include "platform/forms/runtime.h"

namespace {

constexpr int kRows = 100000;

// From the modal load to its return, the window closed as soon as its loop runs.
double OpenOnce() {
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (IsWindowLoaded(kBatchAddWindow)) UnloadWindow(kBatchAddWindow);
    });
    closer.start(0);
    const auto start = std::chrono::steady_clock::now();
    LoadWindow(kBatchAddWindow, kMainWindow, true);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RunProgramInRuntime([] {
        QTemporaryDir folder;
        SetProgramFolderForTests(Utf8BytesToText(folder.path().toStdString()));
        const Text path = GetProgramFolder() + "/" + kLedgerFileName;
        CreateLedgerFile(path);
        FillLedger(path, kRows);
        BindLedgerHandlers();
        LoadWindow(kMainWindow);
        ConnectLedgerDatabase();
        ListFilter.clear();
        RefreshLedgerList();
        double best = 1e300;
        for (int i = 0; i < 3; ++i) best = std::min(best, OpenOnce());
        std::printf("open N=%d batch-add: %.1f\n", kRows, best);
        std::fflush(stdout);
        EndProgram();
    });
}
