// The shared transport options and the test host map, against the loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/curl_handles.h"
#include "support/http_server.h"

namespace {

using namespace std::chrono_literals;
using test_http::Reply;

// What Fetch reports. status stays 0 unless a response code was received, and took covers only
// curl_easy_perform.
struct Outcome {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::chrono::milliseconds took{0};
};

// libcurl write callback that appends each chunk to the std::string given as CURLOPT_WRITEDATA.
// Returning fewer than size * count bytes would make libcurl end the transfer with a write error.
size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// No time-out unless a test means one to run out.
Outcome Fetch(const std::string& url, long timeoutMs = 0) {
    // The shared options go on first, then the per-request URL, time-out and writer. A timeoutMs
    // of 0 means no time-out in libcurl.
    curl::CommonOptions options;
    curl::EasyHandle easy = curl::NewEasy();
    Outcome outcome;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    EXPECT_EQ(options.ApplyTo(easy.get()), CURLE_OK);
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Collect);
    // The body pointer is only used during curl_easy_perform, before outcome is returned.
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &outcome.body);
    const auto start = std::chrono::steady_clock::now();
    outcome.code = curl_easy_perform(easy.get());
    outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &outcome.status);
    return outcome;
}

// Each test gets a freshly started loopback server, stopped afterwards; a failed start in SetUp
// skips the test body.
class CurlHandlesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }
    void TearDown() override { m_server.Stop(); }
    test_http::HttpServer m_server;
};

// The map matches the name regardless of case and ignores the URL's port, connecting to the
// server's port instead. The request keeps the URL's target, and its Host header keeps the name
// and port as written.
TEST_F(CurlHandlesTest, MappedNameReachesTheLoopbackServerWhateverItsPort) {
    m_server.Answer("/page", Reply::Page("hello"));
    ScopedTestHostMap map({{"Shop.Example", m_server.Port()}});
    const Outcome outcome = Fetch("http://shop.example:81/page?x=1");
    EXPECT_EQ(outcome.code, CURLE_OK);
    EXPECT_EQ(outcome.body, "hello");
    ASSERT_EQ(m_server.RequestCount(), 1u);
    const test_http::Request request = m_server.Requests()[0];
    EXPECT_EQ(request.target, "/page?x=1");
    EXPECT_EQ(request.Header("Host"), "shop.example:81");
    // rfind from position 0 is a prefix test on the raw request.
    EXPECT_EQ(request.raw.rfind("GET /page?x=1 HTTP/1.1\r\n", 0), 0u);
}

// With a map in force, a name mapped to nullopt, an unmapped name and even localhost all fail as
// unresolvable within a second, and none reaches the server.
TEST_F(CurlHandlesTest, UnderAMapOtherNamesFailAtOnce) {
    ScopedTestHostMap map({{"shop.example", m_server.Port()}, {"gone.example", std::nullopt}});
    for (const char* url :
         {"http://gone.example/", "http://elsewhere.example/", "http://localhost/"}) {
        const Outcome outcome = Fetch(url);
        EXPECT_EQ(outcome.code, CURLE_COULDNT_RESOLVE_HOST) << url;
        EXPECT_LT(outcome.took, 1000ms) << url;
    }
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

// A followed redirect to a name outside the map fails at resolution, just as a direct request
// would.
TEST_F(CurlHandlesTest, RedirectToAnUnmappedNameIsRefused) {
    m_server.Answer("/", Reply::Redirect("http://elsewhere.example/"));
    ScopedTestHostMap map({{"shop.example", m_server.Port()}});
    curl::CommonOptions options;
    curl::EasyHandle easy = curl::NewEasy();
    ASSERT_EQ(options.ApplyTo(easy.get()), CURLE_OK);
    curl_easy_setopt(easy.get(), CURLOPT_URL, "http://shop.example/");
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Collect);
    std::string body;
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    EXPECT_EQ(curl_easy_perform(easy.get()), CURLE_COULDNT_RESOLVE_HOST);
}

// The proxy variable points at port 1 on loopback, so a fetch that honoured it would not return
// the server's page. It is removed before the scheme checks, where file and ftp are refused as
// unsupported.
TEST_F(CurlHandlesTest, OnlyHttpAndHttpsAndNoProxyFromTheEnvironment) {
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    m_server.Answer("/", Reply::Page("direct"));
    EXPECT_EQ(Fetch(m_server.Url("/")).body, "direct");
    unsetenv("http_proxy");
    EXPECT_EQ(Fetch("file:///etc/hostname").code, CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(Fetch("ftp://127.0.0.1/").code, CURLE_UNSUPPORTED_PROTOCOL);
}

// The fixture's misbehaviours, each seen from a client; only those that never finish get a
// short time-out, which then always runs out (the trickle would take 1.8 s; endless headers end
// by the client's header limit or by the time-out, a failure either way).
TEST_F(CurlHandlesTest, ServerMisbehavioursEndTheTransfer) {
    // An empty expected accepts any code but CURLE_OK; a timeoutMs of 0 leaves the fetch
    // unbounded.
    struct Case {
        const char* name;
        Reply reply;
        std::optional<CURLcode> expected;  // none: any failure
        long timeoutMs = 0;
    };
    // Only stall, trickle and endless headers get 1000 ms. Six trickled bytes at 300 ms each need
    // about 1.8 s, so the time-out always fires first.
    const Case cases[] = {
        {"stall", Reply::Stall(), CURLE_OPERATION_TIMEDOUT, 1000},
        {"trickle", Reply::Trickle("abcdef", 300ms), CURLE_OPERATION_TIMEDOUT, 1000},
        {"endless headers", Reply::EndlessHeaders(), std::nullopt, 1000},
        {"closed mid-body", Reply::CloseMidBody(std::string(1000, 'b'), 10), CURLE_PARTIAL_FILE},
        {"reset", Reply::Reset(), std::nullopt},
        {"garbage", Reply::Garbage(), std::nullopt},
    };
    for (const Case& c : cases) {
        // Each reply is queued before the fetch meant to receive it.
        m_server.Queue(c.reply);
        const Outcome outcome = Fetch(m_server.Url("/"), c.timeoutMs);
        if (c.expected)
            EXPECT_EQ(outcome.code, *c.expected) << c.name;
        else
            EXPECT_NE(outcome.code, CURLE_OK) << c.name;
    }
    // A port nobody listens on gives CURLE_COULDNT_CONNECT rather than a time-out.
    const Outcome refused = Fetch("http://127.0.0.1:" + std::to_string(test_http::RefusedPort()));
    EXPECT_EQ(refused.code, CURLE_COULDNT_CONNECT);
    // Waits up to 60 s for the server to have no connection left open from the cases above.
    EXPECT_TRUE(m_server.WaitForNoConnection(60s));
}

TEST_F(CurlHandlesTest, HugeBodyArrivesWhole) {
    // 5 MiB is 5,242,880 bytes, fetched with a 20 s bound; the size check shows no chunk was lost.
    m_server.Queue(Reply::Huge(5u * 1024 * 1024));
    const Outcome outcome = Fetch(m_server.Url("/"), 20000);
    EXPECT_EQ(outcome.code, CURLE_OK);
    EXPECT_EQ(outcome.body.size(), 5u * 1024 * 1024);
}

// Walks the slist from its head along next, copying each line.
std::vector<std::string> ListLines(const curl::SlistHandle& list) {
    std::vector<std::string> lines;
    for (const curl_slist* item = list.get(); item; item = item->next) lines.push_back(item->data);
    return lines;
}

// AppendHeader writes a header whose value is empty or only blanks as "Name;", the form libcurl
// needs to send an empty header. Every other line is kept verbatim, including lines with no colon,
// no name or an existing ';'.
TEST(CurlHeaderLists, BlankValuesAreWrittenSoLibcurlSendsThem) {
    const struct {
        std::string line;
        std::string written;
    } cases[] = {
        {"X-A: 1", "X-A: 1"},
        {"X-A:1", "X-A:1"},
        {"X-A: a:b", "X-A: a:b"},
        {"X-A:", "X-A;"},
        {"X-A: ", "X-A;"},
        {"X-A: \t ", "X-A;"},
        {"no colon", "no colon"},
        {"X-A;", "X-A;"},
        {": nameless", ": nameless"},
        {":", ":"},
    };
    for (const auto& c : cases) {
        curl::SlistHandle list;
        ASSERT_TRUE(curl::AppendHeader(list, c.line));
        EXPECT_EQ(ListLines(list), std::vector<std::string>{c.written}) << c.line;
    }
}

// SuppressUnlessSet appends "Name:", libcurl's form for dropping a default header, for each name
// not already set. A given line sets a name only if it starts with that name, in any case,
// followed directly by ':' or ';'. So "Accept-Language" and "Expected" do not count, and a bare
// "Accept" sets nothing.
TEST(CurlHeaderLists, DefaultsAreSuppressedOnlyWhenNotSet) {
    const struct {
        const char* name;
        std::vector<std::string> given;
        std::vector<std::string> added;
    } cases[] = {
        {"none given", {}, {"Accept:", "Expect:"}},
        {"any case", {"accept: x", "EXPECT: y"}, {}},
        {"blank value", {"Accept;"}, {"Expect:"}},
        {"name must end at the separator",
         {"Accept-Language: en", "Expected: 1"},
         {"Accept:", "Expect:"}},
        {"a line libcurl ignores sets nothing", {"Accept"}, {"Accept:", "Expect:"}},
    };
    for (const auto& c : cases) {
        curl::SlistHandle list;
        for (const std::string& line : c.given) ASSERT_TRUE(curl::AppendToList(list, line));
        ASSERT_TRUE(curl::SuppressUnlessSet(list, {"Accept", "Expect"}));
        // Given lines come back unchanged, followed by the additions in the order the names were
        // passed.
        std::vector<std::string> expected = c.given;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(ListLines(list), expected) << c.name;
    }
}

// ReadAnswerLine drops a trailing CRLF or LF. startsAnswer holds only when the line begins with
// "HTTP/" in any case, so "HTTP" alone or "HTTP/1.1" inside a header does not count.
TEST(CurlHeaderLists, AnswerLinesLoseTheirBreakAndStatusLinesStartAnAnswer) {
    const struct {
        std::string data;
        std::string text;
        bool startsAnswer;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n", "HTTP/1.1 200 OK", true},
        {"http/1.1 302 Found\r\n", "http/1.1 302 Found", true},
        {"X-A: HTTP/1.1\r\n", "X-A: HTTP/1.1", false},
        {"X-A: 1\n", "X-A: 1", false},
        {"X-A: 1", "X-A: 1", false},
        {"\r\n", "", false},
        {"HTTP", "HTTP", false},
    };
    for (const auto& c : cases) {
        const curl::AnswerLine line = curl::ReadAnswerLine(c.data.data(), c.data.size());
        EXPECT_EQ(line.text, c.text) << c.data;
        EXPECT_EQ(line.startsAnswer, c.startsAnswer) << c.data;
    }
}

// OptionSetter keeps the first failing code: later options and Fail leave it unchanged, and a
// setter constructed with a failure starts out failed. The failing step here names a scheme
// libcurl does not know.
TEST(CurlOptionSetter, StopsAtTheFirstFailure) {
    curl::EasyHandle easy = curl::NewEasy();
    ASSERT_NE(easy, nullptr);
    curl::OptionSetter set(easy.get());
    set(CURLOPT_NOSIGNAL, 1L);
    EXPECT_EQ(set.result(), CURLE_OK);
    set(CURLOPT_PROTOCOLS_STR, "no-such-scheme");
    const CURLcode failed = set.result();
    EXPECT_NE(failed, CURLE_OK);
    set.Fail(CURLE_OUT_OF_MEMORY);
    set(CURLOPT_URL, "http://127.0.0.1/");
    EXPECT_EQ(set.result(), failed) << "a later step overwrote the first failure";

    curl::OptionSetter failedBefore(easy.get(), CURLE_OUT_OF_MEMORY);
    failedBefore(CURLOPT_NOSIGNAL, 1L);
    EXPECT_EQ(failedBefore.result(), CURLE_OUT_OF_MEMORY);
}

// The client has no time-out, so join returns only if Stop ends the stalled reply. Waiting for the
// request first makes sure the stall has begun.
TEST(HttpServerLifetime, StopMidStallIsPrompt) {
    test_http::HttpServer server;
    ASSERT_TRUE(server.Start());
    server.SetDefault(Reply::Stall());
    // The client never gives up: only the server's stop can end the stall.
    std::thread client([&] { Fetch(server.Url("/")); });
    ASSERT_TRUE(server.WaitForRequests(1, 60s));
    server.Stop();
    client.join();
}

}  // namespace
