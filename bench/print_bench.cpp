// The print window over generated ledgers of realistic rows, opened modal over the main window as
// the icon bar opens it; its print button printing to PDF (the print dialog answered by the test
// hooks, so that the time is the program's), and its preview button showing the preview as a user
// meets it.
//
// Prints:
//   print-pdf N=10000: <s> s, <pages> pages     (rows of their own, as they have always been)
//   print-pdf N=20000: <s> s, <pages> pages
// and for 100,000 and 1,000,000 rows, each size in a process of its own:
//   open N=<rows> print: <ms>, +<MB>       (peak memory above the main window's before the open)
//   preview N=<rows> first page: <ms>, peak +<MB>, after close +<MB>
// where the preview is kept open until every page is found and the last one shown, and the
// memory after it closes is measured against the open print window's. `--pdf` or `--rows N`
// runs one part.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "app/globals.h"
#include "bench/generated_ledger.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "ledger/print_window.h"
#include "platform/files/files.h"
#include "platform/forms/application.h"
#include "platform/forms/grid_preview.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/runtime.h"
#include "platform/testing/runtime_testing.h"
#include "platform/text/encoding.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int PdfPages(const Text& pdf) {
    const std::string command = "pdfinfo '" + TextToUtf8Bytes(pdf) + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[512];
    while (pipe && fgets(line, sizeof line, pipe.get()))
        if (std::string(line).rfind("Pages:", 0) == 0) return std::stoi(line + 6);
    return 0;
}

// The rows the PDF figures have always been measured on: names, addresses and carriers drawn from
// short lists.
void FillForPdf(const Text& path, int rows) {
    static const Text kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周"};
    static const Text kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强"};
    static const Text kCities[] = {"北京市海淀区",       "上海市浦东新区", "广州市天河区",
                                   "深圳市南山区科技园", "杭州市西湖区",   "成都市武侯区"};
    static const Text kCarriers[] = {"顺通物流", "安达物流", "天运物流", "华捷快运"};
    std::mt19937 random(7);
    InsertLedgerRows(path, kFillWithoutIndexes, rows, [&random](int i) {
        return std::array<Text, 8>{
            kSurnames[random() % 10] + kGiven[random() % 8],
            kCities[random() % 6] + ToText(static_cast<int>(random() % 300 + 1)) + "号",
            "13" + ToText(static_cast<long long>(100000000 + random() % 900000000)),
            ToText(static_cast<int>(random() % 2000)) + "." +
                ToText(static_cast<int>(random() % 10)),
            kCarriers[random() % 4],
            "0755-" + ToText(static_cast<int>(60000000 + random() % 9999999)),
            "YD" + ToText(static_cast<long long>(1000000000LL + i)),
            "2012-0" + ToText(static_cast<int>(random() % 9 + 1)) + "-1" +
                ToText(static_cast<int>(random() % 10)),
        };
    });
}

// A fresh program folder with a ledger of rows (the realistic generated one, or the PDF
// figures' own), listed in the main window.
struct Ledger {
    explicit Ledger(int rows, bool forPdf = false) {
        SetProgramFolderForTests(Utf8BytesToText(m_folder.path().toStdString()));
        const Text path = GetProgramFolder() + "/" + kLedgerFileName;
        if (forPdf) {
            CreateLedgerFile(path);
            FillForPdf(path, rows);
        } else {
            QFile::copy(ToQString(CachedRealisticLedger(rows)), ToQString(path));
        }
        LoadWindow(kMainWindow);
        ConnectLedgerDatabase();
        ListFilter.clear();
        RefreshLedgerList();
        ProcessPendingEvents();
    }
    ~Ledger() { UnloadWindow(kMainWindow); }
    QTemporaryDir m_folder;
};

void PrintToPdf(int rows) {
    const Ledger ledger(rows, true);
    const Text pdf = GetProgramFolder() + "/ledger.pdf";
    double ms = 0;
    runtime_testing::AnswerNextPrint(pdf);
    runtime_testing::AnswerWindow(kPrintWindow, [&] {
        const auto start = Clock::now();
        runtime_testing::Click(kPrintWindow, "按钮1");
        ms = Ms(Clock::now() - start);
        UnloadWindow(kPrintWindow);
    });
    LoadWindow(kPrintWindow, kMainWindow, true);
    std::printf("print-pdf N=%d: %.2f s, %d pages\n", rows, ms / 1000, PdfPages(pdf));
    std::fflush(stdout);
}

// The preview as a user meets it: the time to its first page, then every page found and the last
// one shown, then closed.
struct Preview {
    double firstPageMs = 0;
    double peakMb = 0;
    double afterCloseMb = 0;
    double lastPageMs = 0;
    int pages = 0;
};

Preview PreviewAll(double base) {
    Preview preview;
    const auto start = Clock::now();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<GridPreview*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        watch.stop();
        QObject::connect(dialog, &GridPreview::FirstPageShown, dialog, [&, dialog] {
            preview.firstPageMs = Ms(Clock::now() - start);
            // Then to the last page, as the toolbar's button goes, and closed once it is drawn.
            QTimer::singleShot(0, dialog, [&, dialog] {
                const auto toLast = Clock::now();
                for (QAction* action : dialog->findChildren<QAction*>()) {
                    if (action->text() == u"末页") action->trigger();
                }
                QTimer::singleShot(0, dialog, [&, dialog, toLast] {
                    QApplication::processEvents();
                    preview.lastPageMs = Ms(Clock::now() - toLast);
                    preview.pages = dialog->findChild<PreviewPages*>()->CurrentPage() + 1;
                    preview.peakMb = PeakMb() - base;
                    dialog->reject();
                });
            });
        });
    });
    watch.start(0);
    runtime_testing::Click(kPrintWindow, "按钮2");
    ProcessPendingEvents();
    preview.afterCloseMb = ResidentMb() - base;
    return preview;
}

void RunSize(int rows) {
    const Ledger ledger(rows);
    const double mainWindow = ResidentMb();
    ResetPeakMemory();
    const auto start = Clock::now();
    runtime_testing::AnswerWindow(kPrintWindow, [&] {
        const double openMs = Ms(Clock::now() - start);
        const double openMb = PeakMb() - mainWindow;
        std::printf("open N=%d print: %.0f, +%.0f\n", rows, openMs, openMb);
        std::fflush(stdout);

        ProcessPendingEvents();
        const double printWindow = ResidentMb();
        ResetPeakMemory();
        runtime_testing::EndStrictSession();  // the preview waits for its user
        const Preview preview = PreviewAll(printWindow);
        std::printf("preview N=%d first page: %.0f, peak +%.0f, after close +%.0f\n", rows,
                    preview.firstPageMs, preview.peakMb, preview.afterCloseMb);
        std::printf(
            "  (%d pages, the last one shown %.0f ms after the first; the print window "
            "held %.0f MB, the main window %.0f MB)\n",
            preview.pages, preview.lastPageMs, printWindow, mainWindow);
        std::fflush(stdout);
        UnloadWindow(kPrintWindow);
    });
    LoadWindow(kPrintWindow, kMainWindow, true);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int rows = 0;  // -1: the PDF figures
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pdf") == 0) rows = -1;
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) rows = std::atoi(argv[i + 1]);
    }
    if (rows == 0) {
        // Each part in a fresh process, so that one's memory does not count in the other's.
        int status = 0;
        for (const char* part : {"--pdf", "--rows 100000", "--rows 1000000"}) {
            const std::string command = std::string(argv[0]) + " " + part;
            status |= std::system(command.c_str());
        }
        return status == 0 ? 0 : 1;
    }
    QApplication application(argc, argv);
    runtime_testing::BeginStrictSession([](const Text& what) {
        std::fprintf(stderr, "unexpected prompt: %s\n", TextToUtf8Bytes(what).c_str());
    });
    BindLedgerHandlers();
    return RunProgramInRuntime([rows] {
        if (rows < 0) {
            for (const int size : {10000, 20000}) PrintToPdf(size);
        } else {
            RunSize(rows);
        }
        EndProgram();
    });
}
