// Saves a batch of typed rows through the batch-add window over Record.mdb in the program folder
// given as the argument, as a user would, so that a test can kill it in the middle of the save.
// Writes 'R' to standard output just before the click that saves, and 'D' once it has returned;
// exits 0 only when the window took every row and closed.
//
// With --cut-off-as-the-file-grows it dies (exit code kCutOff) at the one moment of a save that
// a kill hits only now and then: the first commit that grows the file has written the file's new
// first page, whose header counts the new pages, but not yet the pages themselves.
#include <QApplication>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "batch_save_rows.h"
#include "database_header.h"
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

// Whether bytes written at offset 0 of fd are a database's first page whose header counts more
// pages than the file now has.
bool GrowsTheFile(int fd, const void* bytes, std::size_t size) {
    static const char kMagic[] = "SQLite format 3";
    const auto* header = static_cast<const unsigned char*>(bytes);
    if (size < 100 || std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
    struct stat info {};
    return ::fstat(fd, &info) == 0 &&
           CountedFileBytes(header) > static_cast<std::uint64_t>(info.st_size);
}

using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
using Pwrite64 = ssize_t (*)(int, const void*, size_t, off64_t);
using Write = ssize_t (*)(int, const void*, size_t);
Pwrite g_pwrite = nullptr;
Pwrite64 g_pwrite64 = nullptr;
Write g_write = nullptr;

[[noreturn]] void CutOff() { ::_exit(kCutOff); }

ssize_t CuttingPwrite(int fd, const void* bytes, size_t size, off_t at) {
    const bool grows = at == 0 && GrowsTheFile(fd, bytes, size);
    const ssize_t written = g_pwrite(fd, bytes, size, at);
    if (grows) CutOff();
    return written;
}
ssize_t CuttingPwrite64(int fd, const void* bytes, size_t size, off64_t at) {
    const bool grows = at == 0 && GrowsTheFile(fd, bytes, size);
    const ssize_t written = g_pwrite64(fd, bytes, size, at);
    if (grows) CutOff();
    return written;
}
ssize_t CuttingWrite(int fd, const void* bytes, size_t size) {
    const bool grows = ::lseek(fd, 0, SEEK_CUR) == 0 && GrowsTheFile(fd, bytes, size);
    const ssize_t written = g_write(fd, bytes, size);
    if (grows) CutOff();
    return written;
}

// The database's own file layer takes its system calls from a table that it lets a test replace;
// whichever of the three writes it was built to use is cut off.
void CutOffAsTheFileGrows() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    const auto replace = [vfs](const char* name, auto& original, auto cutting) {
        original = reinterpret_cast<std::remove_reference_t<decltype(original)>>(
            vfs->xGetSystemCall(vfs, name));
        if (original)
            vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(cutting));
    };
    replace("pwrite", g_pwrite, &CuttingPwrite);
    replace("pwrite64", g_pwrite64, &CuttingPwrite64);
    replace("write", g_write, &CuttingWrite);
}

}  // namespace

int main(int argc, char** argv) {
    const bool cutOff = argc == 3 && std::strcmp(argv[2], "--cut-off-as-the-file-grows") == 0;
    if (argc != 2 && !cutOff) {
        std::fprintf(stderr, "usage: %s <program folder> [--cut-off-as-the-file-grows]\n",
                     argv[0]);
        return 2;
    }
    if (cutOff) CutOffAsTheFileGrows();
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
