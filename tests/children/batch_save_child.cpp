// Saves a batch of typed rows through the batch-add window over Record.mdb in the program folder
// given as the argument, as a user would, so that a test can kill it in the middle of the save.
// Writes 'R' to standard output just before the click that saves, and 'D' once it has returned;
// exits 0 only when the window took every row and closed.
#include <QApplication>

#include <unistd.h>
#include <cstdio>

#include "batch_save_rows.h"
#include "ledger/batch_add_window.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "platform/files/files.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/unit_handles.h"
#include "platform/testing/runtime_testing.h"

using namespace runtime_testing;

namespace {

const Text kGrid = "高级表格1";

// Straight to the pipe: the parent's timing starts when it reads this.
void Signal(char what) {
    while (::write(STDOUT_FILENO, &what, 1) < 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int faults = 0;
    BeginStrictSession([&faults](const Text& what) {
        std::fprintf(stderr, "nobody expected %s\n", ToQString(what).toStdString().c_str());
        ++faults;
    });
    SetProgramFolderForTests(FromQString(QString::fromLocal8Bit(argv[1])));
    BindLedgerHandlers();
    LoadWindow(kMainWindow);
    if (!ConnectLedgerDatabase()) {
        std::fprintf(stderr, "the ledger in %s does not open\n", argv[1]);
        return 3;
    }
    RefreshLedgerList();

    bool closed = false;
    AnswerWindow(kBatchAddWindow, [&closed] {
        const Grid grid(kBatchAddWindow, kGrid);
        grid.SetRowCount(kBatchSaveRows + 1);
        for (int r = 0; r < kBatchSaveRows; ++r) {
            const Texts cells = BatchSaveRow(r);
            for (int c = 0; c < 8; ++c)
                TypeGridCell(kBatchAddWindow, kGrid, r + 1, c, cells[static_cast<std::size_t>(c)]);
        }
        Signal('R');
        Click(kBatchAddWindow, "按钮2");
        Signal('D');
        closed = !IsWindowLoaded(kBatchAddWindow);
        if (!closed) CloseByUser(kBatchAddWindow);
    });
    LoadWindow(kBatchAddWindow, kMainWindow, true);
    UnloadWindow(kMainWindow);
    if (UnusedAnswers() != 0) ++faults;
    EndStrictSession();
    SetProgramFolderForTests({});
    return closed && faults == 0 ? 0 : 1;
}
