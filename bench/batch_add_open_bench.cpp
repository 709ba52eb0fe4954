// Opening the batch-add window over a generated ledger of realistic rows, as the icon bar opens it
// (the main window listed by RefreshLedgerList, then a modal LoadWindow over it), and the first
// opening of two columns' pick lists as a user opens them: a double-click on a record cell, then
// Alt+Down on its editor.
//
// Prints, for 100,000 and 1,000,000 rows, each size in a process of its own:
//   open N=<rows> batch-add: <ms>, +<MB>          (median of 3 opens; peak memory above the
//                                                 main window's before the open)
//   pick list N=<rows> column <k>: <ms>           (columns 0 and 6, each the first time)
// `--rows N` runs one size in this process.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "bench/generated_ledger.h"
#include "ledger/batch_add_window.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "platform/files/files.h"
#include "platform/forms/application.h"
#include "platform/forms/grid_view.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/runtime.h"
#include "platform/forms/runtime_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs actions once the modal window shows, then closes it.
void InWindow(const std::function<void()>& actions) {
    QTimer::singleShot(0, [actions] {
        actions();
        UnloadWindow(kBatchAddWindow);
    });
    LoadWindow(kBatchAddWindow, kMainWindow, true);
}

struct Open {
    double ms = 0;
    double mb = 0;
};

Open OpenOnce() {
    ProcessPendingEvents();
    const double before = ResidentMb();
    ResetPeakMemory();
    Open open;
    const auto start = Clock::now();
    InWindow([&] {
        open.ms = Ms(Clock::now() - start);
        open.mb = PeakMb() - before;
    });
    return open;
}

void Send(QWidget* to, QEvent&& event) { QCoreApplication::sendEvent(to, &event); }

// From the double-click on record row 1's cell of column to its pick list showing.
double OpenPickList(int column) {
    auto* grid =
        qobject_cast<GridView*>(runtime_detail::FindUnitWidget(kBatchAddWindow, "高级表格1"));
    const QModelIndex cell = grid->model()->index(1, column);
    const QPointF at = grid->visualRect(cell).center();
    const QPointF global = grid->viewport()->mapToGlobal(at);
    const auto start = Clock::now();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        Send(grid->viewport(), QMouseEvent(type, at, global, Qt::LeftButton, held, Qt::NoModifier));
    }
    const double editorMs = Ms(Clock::now() - start);
    auto* combo = qobject_cast<QComboBox*>(grid->indexWidget(cell));
    if (combo == nullptr) {
        std::fprintf(stderr, "column %d opened no pick list\n", column);
        return 0;
    }
    Send(combo, QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier));
    while (!combo->view()->isVisible()) QCoreApplication::processEvents();
    const double ms = Ms(Clock::now() - start);
    std::fprintf(stderr, "  (column %d offers %d choices; its editor opened in %.0f ms)\n", column,
                 combo->count(), editorMs);
    combo->hidePopup();
    Send(combo, QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    return ms;
}

void RunSize(int rows) {
    QTemporaryDir folder;
    SetProgramFolderForTests(Utf8BytesToText(folder.path().toStdString()));
    const Text path = GetProgramFolder() + "/" + kLedgerFileName;
    QFile::copy(ToQString(CachedRealisticLedger(rows)), ToQString(path));
    BindLedgerHandlers();
    LoadWindow(kMainWindow);
    ConnectLedgerDatabase();
    ListFilter.clear();
    RefreshLedgerList();

    std::vector<Open> opens;
    for (int i = 0; i < 3; ++i) opens.push_back(OpenOnce());
    std::sort(opens.begin(), opens.end(), [](const Open& a, const Open& b) { return a.ms < b.ms; });
    std::printf("open N=%d batch-add: %.0f, +%.0f\n", rows, opens[1].ms, opens[1].mb);
    std::printf("  (3 opens from %.0f to %.0f ms)\n", opens.front().ms, opens.back().ms);
    std::fflush(stdout);

    InWindow([rows] {
        for (const int column : {0, 6}) {
            std::printf("pick list N=%d column %d: %.0f\n", rows, column, OpenPickList(column));
            std::fflush(stdout);
        }
    });
    UnloadWindow(kMainWindow);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0) {
            const int rows = std::atoi(argv[i + 1]);
            QApplication application(argc, argv);
            return RunProgramInRuntime([rows] {
                RunSize(rows);
                EndProgram();
            });
        }
    }
    // Each size in a fresh process, so that one's memory does not count in the other's.
    int status = 0;
    for (const int rows : {100000, 1000000}) {
        const std::string command = std::string(argv[0]) + " --rows " + std::to_string(rows);
        status |= std::system(command.c_str());
    }
    return status == 0 ? 0 : 1;
}
