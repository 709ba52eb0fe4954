// Typing into the keyword box of the main window over a generated ledger of 100,000 and
// 1,000,000 realistic rows, as a person types: one key every 150 ms, posted from another thread
// while the window thread is busy, each a real key event to the box. For each word it prints how
// long after the last key the list shows the word's records, how many refreshes ran and the
// longest stretch in which the window took no input; then single keystrokes that complete a
// keyword, begin a waybill or erase back to every row, each the median of several tries; and the
// peak memory.
//
// The generated ledger is cached in /tmp by row count and generator version; delete it there to
// make it again. `--rows N` runs one size.
#include <QApplication>
#include <QFile>
#include <QInputDevice>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/globals.h"
#include "bench/generated_ledger.h"
#include "ledger/ledger_bindings.h"
#include "ledger/ledger_list.h"
#include "ledger/selection_filters.h"
#include "platform/files/files.h"
#include "platform/forms/application.h"
#include "platform/forms/runtime.h"
#include "platform/forms/runtime_internal.h"
#include "platform/forms/unit_handles.h"

namespace {

using Clock = std::chrono::steady_clock;

const Text kKeywordBox = "编辑框7";
constexpr auto kKeyInterval = std::chrono::milliseconds(150);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// What the keyword box's handler saw: the program's own handler, counted and timed.
struct Refreshes {
    int count = 0;
    Text lastKeyword;
    Clock::time_point lastEnd;
    double lastMs = 0;
    double longestMs = 0;
};
Refreshes g_refreshes;

void CountedSearchFilter() {
    const auto start = Clock::now();
    g_refreshes.lastKeyword = EditBox(kMainWindow, kKeywordBox).Content();
    ++g_refreshes.count;
    ApplySearchFilter();
    g_refreshes.lastEnd = Clock::now();
    g_refreshes.lastMs = Ms(g_refreshes.lastEnd - start);
    g_refreshes.longestMs = std::max(g_refreshes.longestMs, g_refreshes.lastMs);
}

QString ToQ(const Text& text) { return QString::fromStdString(TextToUtf8Bytes(text)); }
std::string Shown(const Text& text) { return TextToUtf8Bytes(text); }

// Stands for the backspace key among the keys typed.
constexpr QChar kBackspace = u'\b';

// One key of the character: press and release, carrying the character as a keyboard gives it.
// The keyboard is the window thread's, looked up there.
void PostKey(QWidget* box, QChar c, const QInputDevice* keyboard) {
    const int key = c == kBackspace      ? int(Qt::Key_Backspace)
                    : c.unicode() < 0x80 ? c.toUpper().unicode()
                                         : int(Qt::Key_unknown);
    const QString text = c == kBackspace ? QString() : QString(c);
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QCoreApplication::postEvent(
            box, new QKeyEvent(type, key, Qt::NoModifier, 0, 0, 0, text, false, 1, keyboard));
    }
}

// Empties the box: the whole table comes back before the word is typed.
void ClearBox() {
    EditBox(kMainWindow, kKeywordBox).SetContent({});
    ProcessPendingEvents();
}

struct Typed {
    double toFinalMs = 0;
    int refreshes = 0;
    double worstBlockMs = 0;
    double longestRefreshMs = 0;
};

// Posts the keys of text after what the box holds, one every 150 ms from another thread, and
// runs the window's own loop until the list shows the whole of it.
Typed TypeKeys(QWidget* box, const QString& keys, const Text& final) {
    g_refreshes = Refreshes{};
    std::atomic<bool> allPosted = false;
    std::atomic<Clock::rep> lastPost = 0;
    const QInputDevice* keyboard = QInputDevice::primaryKeyboard();
    std::thread typist([&] {
        const auto start = Clock::now();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            std::this_thread::sleep_until(start + i * kKeyInterval);
            if (i + 1 == keys.size()) lastPost = Clock::now().time_since_epoch().count();
            PostKey(box, keys[i], keyboard);
        }
        allPosted = true;
    });
    Typed typed;
    // The window's own loop, where a user's typing is handled; a tick every millisecond finds
    // the longest stretch in which the window took nothing in.
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    auto lastTick = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        typed.worstBlockMs = std::max(typed.worstBlockMs, Ms(now - lastTick));
        lastTick = now;
        if (allPosted && g_refreshes.count > 0 && g_refreshes.lastKeyword == final) loop.exit(0);
    });
    tick.start();
    runtime_detail::RunLoop(loop);
    typist.join();
    const Clock::time_point last{Clock::duration(lastPost.load())};
    typed.toFinalMs = Ms(g_refreshes.lastEnd - last);
    typed.refreshes = g_refreshes.count;
    typed.longestRefreshMs = g_refreshes.longestMs;
    return typed;
}

constexpr int kTries = 5;
struct Tries {
    double median = 0;
    double least = 0;
    double most = 0;
};

// The refresh of one key typed into the box holding before, which ends as final; the median of
// kTries tries, each from before's own refresh.
Tries TimeKey(QWidget* box, const Text& before, const QString& key, const Text& final) {
    std::vector<double> times;
    for (int i = 0; i < kTries; ++i) {
        EditBox(kMainWindow, kKeywordBox).SetContent(before);
        TypeKeys(box, key, final);
        times.push_back(g_refreshes.lastMs);
    }
    std::sort(times.begin(), times.end());
    return Tries{times[times.size() / 2], times.front(), times.back()};
}

double PeakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void RunSize(int rows) {
    QTemporaryDir folder;
    SetProgramFolderForTests(Utf8BytesToText(folder.path().toStdString()));
    const Text path = GetProgramFolder() + "/" + kLedgerFileName;
    QFile::copy(ToQ(CachedRealisticLedger(rows)), ToQ(path));

    BindLedgerHandlers();
    RegisterUnitHandler(kMainWindow, kKeywordBox, UnitEvent::ContentChanged, CountedSearchFilter);
    LoadWindow(kMainWindow);
    auto connectStart = Clock::now();
    ConnectLedgerDatabase();  // builds the indexes
    const double connectMs = Ms(Clock::now() - connectStart);
    ListFilter.clear();
    const auto refreshStart = Clock::now();
    RefreshLedgerList();
    std::printf("  (N=%d: connect %.0f ms, first refresh %.0f ms)\n", rows, connectMs,
                Ms(Clock::now() - refreshStart));

    // The window of the size before may still be among the top-level widgets, on its way out.
    QWidget* box = runtime_detail::FindUnitWidget(kMainWindow, kKeywordBox);

    for (const Text word : {"%王芳%", "%1234567%", "QL000012345", "%Quellan%"}) {
        ClearBox();
        const Typed typed = TypeKeys(box, ToQ(word), word);
        std::printf("type N=%d '%s': %.1f to the final list, %d refreshes, worst block %.1f\n",
                    rows, Shown(word).c_str(), typed.toFinalMs, typed.refreshes,
                    typed.worstBlockMs);
        std::printf("  (longest refresh %.1f ms)\n", typed.longestRefreshMs);
        std::fflush(stdout);
    }
    std::printf("peak RSS N=%d typing: %.0f\n", rows, PeakRssMb());

    // One key completes each keyword; its refresh alone is timed, over several tries, as a
    // busy machine slows a single one by half or more.
    for (const Text keyword :
         {"%", "%王芳%", "%Quellan%", "%1234567%", "%西湖区文三路%", "QL000012345"}) {
        const QString keys = ToQ(keyword);
        const Tries tries =
            TimeKey(box, Utf8BytesToText(keys.chopped(1).toStdString()), keys.right(1), keyword);
        std::printf("wildcard refresh N=%d '%s': %.1f\n", rows, Shown(keyword).c_str(),
                    tries.median);
        std::printf("  (%d rows; %d tries from %.1f to %.1f ms)\n",
                    ListView(kMainWindow, kLedgerList).ItemCount(), kTries, tries.least,
                    tries.most);
        std::fflush(stdout);
    }
    // The first keys of a waybill, each a keyword without wildcards that every waybill begins
    // with; each key is typed after the keys before it.
    for (const Text keyword : {"Q", "QL", "QL0", "QL00", "QL000"}) {
        const QString keys = ToQ(keyword);
        const Tries tries =
            TimeKey(box, Utf8BytesToText(keys.chopped(1).toStdString()), keys.right(1), keyword);
        std::printf("key N=%d '%s': %.1f\n", rows, Shown(keyword).c_str(), tries.median);
        std::printf("  (%d rows; %d tries from %.1f to %.1f ms)\n",
                    ListView(kMainWindow, kLedgerList).ItemCount(), kTries, tries.least,
                    tries.most);
        std::fflush(stdout);
    }
    // Erasing back to every row: to a lone "%", whose rows were not the last read, and to the
    // empty box.
    for (const Text from : {"%王", "%"}) {
        const QString rest = ToQ(from).chopped(1);
        const Tries tries =
            TimeKey(box, from, QString(kBackspace), Utf8BytesToText(rest.toStdString()));
        std::printf("erase N=%d '%s' to '%s': %.1f\n", rows, Shown(from).c_str(),
                    rest.toStdString().c_str(), tries.median);
        std::printf("  (%d tries from %.1f to %.1f ms)\n", kTries, tries.least, tries.most);
        std::fflush(stdout);
    }
    ListFilter.clear();
    UnloadWindow(kMainWindow);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<int> sizes = {100000, 1000000};
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0) sizes = {std::atoi(argv[i + 1])};
    }
    QApplication application(argc, argv);
    return RunProgramInRuntime([&sizes] {
        for (const int rows : sizes) RunSize(rows);
        EndProgram();
    });
}
