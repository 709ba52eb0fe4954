// The page fetch: its prefix rule, conversions and the wait that keeps the window thread
// handling events, ends on time and never leaves its worker behind.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <climits>

#include <dirent.h>

#include <atomic>
#include <thread>

#include "platform/forms/application.h"
#include "platform/forms/runtime_internal.h"
#include "platform/forms/unit_handles.h"
#include "platform/net/curl_handles.h"
#include "platform/text/values.h"
#include "support/http_server.h"
#include "support/runtime_fixture.h"
#include "web/code_pages.h"
#include "web/fetch_web_page.h"

using test_http::HttpServer;
using test_http::Reply;

namespace {

int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

// The server's own connection threads end a moment after their connection; the fetch must
// leave no thread of its own. The bound only keeps a leak from hanging the test.
bool ThreadsBackTo(int count) {
    for (int i = 0; i < 3000 && ThreadCount() > count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ThreadCount() <= count;
}

// Longer than any test runs: only what the test does can end such a fetch.
constexpr int kUnboundedSeconds = 3600;
const auto kConnectionsGone = std::chrono::seconds(60);

// Runs action on the window thread as soon as it handles events.
void Post(const std::function<void()>& action) {
    QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
}

class PageFetch : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ASSERT_TRUE(m_server.Start());
    }
    void TearDown() override {
        m_server.Stop();
        RuntimeTest::TearDown();
    }

    HttpServer m_server;
};

TEST_F(PageFetch, BlankUrlSendsNothingAndKeepsTheCallersText) {
    Text url = "   ";
    Text headers = "untouched";
    FetchOutcome outcome;
    EXPECT_TRUE(
        FetchWebPage(url, 0, {}, {}, {}, {}, 5, &headers, 0, nullptr, true, {}, &outcome).empty());
    EXPECT_EQ(url, "   ");
    EXPECT_EQ(headers, "untouched");
    EXPECT_EQ(outcome.end, FetchOutcome::End::Blank);
}

TEST_F(PageFetch, PrefixRule) {
    ScopedTestHostMap map({{"carrier.example", m_server.Port()}});
    m_server.SetDefault(Reply::Page("page"));
    struct Case {
        Text url;
        Text after;
    };
    const Case cases[] = {
        {"carrier.example/x", "http://carrier.example/x"},
        {"HTTP://carrier.example/x", "http://HTTP://carrier.example/x"},
        {"http://carrier.example/x", "http://carrier.example/x"},
        {"https://carrier.example/x", "https://carrier.example/x"},
    };
    for (const Case& c : cases) {
        Text url = c.url;
        FetchWebPage(url, 0, {}, {}, {}, {}, kUnboundedSeconds);
        EXPECT_EQ(url, c.after);
    }
}

TEST_F(PageFetch, ConversionsOfTheBody) {
    const Text chinese = "中文";
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
    m_server.Answer("/utf8", Reply::Page(utf8));
    m_server.Answer("/big5", Reply::Page("\xA4\xA4\xA4\xE5"));
    Text url = m_server.Url("/utf8");
    EXPECT_EQ(ToText(FetchWebPage(url, 0, {}, {}, {}, {}, kUnboundedSeconds, nullptr, kUtf8ToGbk)),
              chinese);
    url = m_server.Url("/utf8");
    EXPECT_EQ(ToText(FetchWebPage(url, 0, {}, {}, {}, {}, kUnboundedSeconds, nullptr, kKeepBody)),
              utf8);
    url = m_server.Url("/big5");
    EXPECT_EQ(ToText(FetchWebPage(url, 0, {}, {}, {}, {}, kUnboundedSeconds, nullptr,
                                  kBig5ToSimplifiedGbk)),
              chinese);
}

TEST_F(PageFetch, OutParametersAfterTheWorkerEnded) {
    m_server.SetDefault(Reply::Page("x", 200, {{"Set-Cookie", "a=1; path=/"}}));
    Text url = m_server.Url("/");
    Text headers;
    Text cookies;
    FetchOutcome outcome;
    FetchWebPage(url, 0, {}, {}, {}, {}, kUnboundedSeconds, &headers, 0, &cookies, true, {},
                 &outcome);
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(cookies, "a=1;");
    EXPECT_EQ(outcome.end, FetchOutcome::End::Answered);
    EXPECT_EQ(outcome.status, 200);
}

// A stalled server never answers, so the wait always runs out; events posted and timers due
// meanwhile are handled during the wait, not after it.
TEST_F(PageFetch, SlowServerTimesOutDespiteEventsAndLeavesNothing) {
    m_server.SetDefault(Reply::Stall());
    const int threadsBefore = ThreadCount();
    bool fetchReturned = false;
    bool postedDuringWait = false;
    bool timerDuringWait = false;
    Post([&] { postedDuringWait = !fetchReturned; });
    QTimer::singleShot(0, [&] { timerDuringWait = !fetchReturned; });

    Text url = m_server.Url("/slow");
    Text headers = "untouched";
    FetchOutcome outcome;
    const std::int64_t start = GetTickMs();
    const Bytes result =
        FetchWebPage(url, 0, {}, {}, {}, {}, 1, &headers, kUtf8ToGbk, nullptr, true, {}, &outcome);
    const std::int64_t took = GetTickMs() - start;
    fetchReturned = true;

    EXPECT_EQ(ToText(result), kFetchTimeoutText);
    EXPECT_EQ(outcome.end, FetchOutcome::End::TimedOut);
    EXPECT_EQ(headers, "untouched");
    EXPECT_GE(took, 1000) << "the wait ended before its time";
    EXPECT_TRUE(postedDuringWait) << "the window thread stopped handling events";
    EXPECT_TRUE(timerDuringWait) << "the window thread stopped handling timers";
    EXPECT_TRUE(m_server.WaitForNoConnection(kConnectionsGone));
    EXPECT_TRUE(ThreadsBackTo(threadsBefore));
}

TEST_F(PageFetch, ZeroTimeoutAlwaysTimesOut) {
    m_server.SetDefault(Reply::Page("fast"));
    Text url = m_server.Url("/");
    EXPECT_EQ(ToText(FetchWebPage(url, 0, {}, {}, {}, {}, 0)), kFetchTimeoutText);
    // Out of the range of milliseconds: a negative time acts as 0, a huge one as the longest.
    EXPECT_EQ(ToText(FetchWebPage(url, 0, {}, {}, {}, {}, -5)), kFetchTimeoutText);
    EXPECT_EQ(ToText(FetchWebPage(url, 0, {}, {}, {}, {}, INT_MAX)), "fast");
}

// The outer page is held until the inner request has come, so the inner fetch runs inside the
// outer one's wait.
TEST_F(PageFetch, TwoOverlappingFetchesEachGetTheirOwnPage) {
    std::atomic<bool> innerAsked{false};
    m_server.SetHandler([&](const test_http::Request& request) {
        if (request.path == "/inner") {
            innerAsked = true;
            return Reply::Page("inner page");
        }
        for (int i = 0; i < 6000 && !innerAsked; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Reply::Page("outer page");
    });
    Text inner;
    Post([&] {
        Text url = m_server.Url("/inner");
        inner = ToText(FetchWebPage(url, 0, {}, {}, {}, {}, kUnboundedSeconds));
    });
    Text url = m_server.Url("/outer");
    EXPECT_EQ(ToText(FetchWebPage(url, 0, {}, {}, {}, {}, kUnboundedSeconds)), "outer page");
    EXPECT_EQ(inner, "inner page");
}

// The end comes once the server has the request; with no time-out to end the fetch, only the
// end of the program can.
TEST_F(PageFetch, ProgramEndingMidWaitCancelsAndJoinsTheWorker) {
    m_server.SetDefault(Reply::Stall());
    const int threadsBefore = ThreadCount();
    bool returned = false;
    const int code = RunProgramInRuntime([&] {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (m_server.RequestCount() == 0) return;
            poll.stop();
            runtime_detail::Dispatch([] { EndProgram(); });
        });
        poll.start(10);
        Text url = m_server.Url("/stall");
        FetchWebPage(url, 0, {}, {}, {}, {}, kUnboundedSeconds);
        returned = true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(returned) << "the end of the program must unwind through the fetch";
    EXPECT_TRUE(m_server.WaitForNoConnection(kConnectionsGone));
    EXPECT_TRUE(ThreadsBackTo(threadsBefore));
}

}  // namespace
