#include "web/fetch_web_page.h"

#include <climits>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/forms/unit_handles.h"
#include "platform/text/values.h"
#include "web/code_pages.h"
#include "web/http_request_worker.h"

const Text kFetchTimeoutText =
    "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一"
    "些。";

namespace {

constexpr int kDefaultWaitMs = 60000;

// The worker's thread on every way out of the fetch: a time-out, a closed window and the
// program's end unwinding through the wait all cancel the transfer and wait for the thread.
class WorkerThread {
public:
    explicit WorkerThread(std::shared_ptr<RequestRecord> record) : m_record(std::move(record)) {
        m_thread = std::thread([record = m_record] {
            HttpRequestWorker(*record);
            record->done.store(true, std::memory_order_release);
            WakeWindowThread();
        });
    }
    ~WorkerThread() {
        m_record->cancel.Cancel();
        m_thread.join();
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

private:
    std::shared_ptr<RequestRecord> m_record;
    std::thread m_thread;
};

}  // namespace

Bytes FetchWebPage(Text& url, int method, const Text& proxy, const Text& extraHeaders,
                   const Bytes& postData, const Text& cookies, std::optional<int> timeoutSeconds,
                   Text* responseHeaders, int conversion, Text* receivedCookies,
                   bool allowRedirects, const Text& cancelWindow, FetchOutcome* outcome) {
    FetchOutcome result;
    auto report = [&](FetchOutcome::End end) {
        result.end = end;
        if (outcome) *outcome = result;
    };
    if (TrimBlanks(url).empty()) {
        report(FetchOutcome::End::Blank);
        return {};
    }
    if (GetLeftText(url, 7) != "http://" && GetLeftText(url, 8) != "https://")
        url = "http://" + url;

    auto record = std::make_shared<RequestRecord>();
    record->slots[0] = TextToBytes(url);
    record->slots[1] = TextToBytes(method == 1 ? "POST" : "GET");
    record->slots[2] = TextToBytes(proxy);
    record->slots[3] = TextToBytes(extraHeaders);
    record->slots[4] = postData;
    record->slots[5] = TextToBytes(cookies);
    record->slots[6] = TextToBytes(ToText(allowRedirects));

    // A time-out outside the int range of milliseconds is clamped to it; a negative one acts as 0.
    const double asked = timeoutSeconds ? *timeoutSeconds * 1000.0 : kDefaultWaitMs;
    const int waitMs = asked <= 0 ? 0 : asked >= INT_MAX ? INT_MAX : static_cast<int>(asked);
    const WindowGuard window = cancelWindow.empty() ? WindowGuard() : WindowGuard(cancelWindow);
    if (!cancelWindow.empty() && !window.IsOpen()) {
        report(FetchOutcome::End::WindowClosed);
        return {};
    }

    bool timedOut = false;
    bool windowClosed = false;
    {
        std::unique_ptr<WorkerThread> worker;
        try {
            worker = std::make_unique<WorkerThread>(record);
        } catch (const std::system_error&) {
            report(FetchOutcome::End::NotStarted);
            return {};
        }
        const std::int64_t start = GetTickMs();
        // One wait for the whole time: events that come during it do not restart it.
        const WaitEnd end =
            WaitWithEvents([&record] { return record->done.load(std::memory_order_acquire); },
                           waitMs, window);
        windowClosed = end == WaitEnd::WindowClosed;
        // A worker that ends as the time runs out counts as late, as does any worker when the
        // time-out is 0.
        timedOut = !windowClosed && (end == WaitEnd::TimedOut || GetTickMs() - start >= waitMs);
    }  // the worker is cancelled if still running, and joined

    if (windowClosed) {
        report(FetchOutcome::End::WindowClosed);
        return {};
    }
    if (timedOut) {
        report(FetchOutcome::End::TimedOut);
        return TextToBytes(kFetchTimeoutText);
    }

    result.status = record->outcome.status;
    result.fault = record->outcome.fault;
    report(FetchOutcome::End::Answered);
    if (responseHeaders) *responseHeaders = ToText(record->slots[5]);
    if (receivedCookies) *receivedCookies = ToText(record->slots[1]);
    switch (conversion) {
        case kUtf8ToGbk:
            return TextToBytes(Utf8ToGbk(ToText(record->slots[0])));
        case kBig5ToSimplifiedGbk:
            return TextToBytes(Big5ToSimplifiedGbk(ToText(record->slots[0])));
        default:
            return record->slots[0];
    }
}
