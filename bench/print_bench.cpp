// The print window over ledgers of realistic rows, opened modal over the main window as the icon
// bar opens it and printed to PDF through its own print button; the print dialog is answered by
// the test hooks, so the time is the program's.
//
// Prints:
//   print-pdf N=10000: <s> s, <pages> pages
//   print-pdf N=20000: <s> s, <pages> pages
//   open N=100000 print: <ms>
#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "app/globals.h"
#include "generated_ledger.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_record.h"
#include "ledger/print_window.h"
#include "platform/files/files.h"
#include "platform/forms/application.h"
#include "platform/forms/runtime.h"
#include "platform/testing/runtime_testing.h"
#include "platform/text/encoding.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Rows of the lengths a shop's ledger holds, Chinese names and addresses included.
void Fill(const Text& path, int rows) {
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

int PdfPages(const Text& pdf) {
    const std::string command = "pdfinfo '" + TextToUtf8Bytes(pdf) + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[512];
    while (pipe && fgets(line, sizeof line, pipe.get()))
        if (std::string(line).rfind("Pages:", 0) == 0) return std::stoi(line + 6);
    return 0;
}

// A fresh program folder with a ledger of rows, listed in the main window.
struct Ledger {
    explicit Ledger(int rows) {
        SetProgramFolderForTests(Utf8BytesToText(m_folder.path().toStdString()));
        const Text path = GetProgramFolder() + "/" + kLedgerFileName;
        CreateLedgerFile(path);
        Fill(path, rows);
        LoadWindow(kMainWindow);
        ConnectLedgerDatabase();
        RefreshLedgerList();
    }
    ~Ledger() { UnloadWindow(kMainWindow); }
    QTemporaryDir m_folder;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    runtime_testing::BeginStrictSession([](const Text& what) {
        std::fprintf(stderr, "unexpected prompt: %s\n", TextToUtf8Bytes(what).c_str());
    });
    BindLedgerHandlers();
    return RunProgramInRuntime([] {
        for (const int rows : {10000, 20000}) {
            const Ledger ledger(rows);
            const Text pdf = GetProgramFolder() + "/ledger.pdf";
            double seconds = 0;
            runtime_testing::AnswerNextPrint(pdf);
            runtime_testing::AnswerWindow(kPrintWindow, [&] {
                const auto start = Clock::now();
                runtime_testing::Click(kPrintWindow, "按钮1");
                seconds = Seconds(start);
                UnloadWindow(kPrintWindow);
            });
            LoadWindow(kPrintWindow, kMainWindow, true);
            std::printf("print-pdf N=%d: %.2f s, %d pages\n", rows, seconds, PdfPages(pdf));
            std::fflush(stdout);
        }
        {
            const Ledger ledger(100000);
            double seconds = 0;
            const auto start = Clock::now();
            runtime_testing::AnswerWindow(kPrintWindow, [&] {
                seconds = Seconds(start);
                UnloadWindow(kPrintWindow);
            });
            LoadWindow(kPrintWindow, kMainWindow, true);
            std::printf("open N=100000 print: %.0f\n", seconds * 1000);
        }
        EndProgram();
    });
}
