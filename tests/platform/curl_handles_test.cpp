// The shared transport options and the test host map, against the loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/net/curl_handles.h"
#include "support/http_server.h"

namespace {

using namespace std::chrono_literals;
using test_http::Reply;

struct Outcome {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::chrono::milliseconds took{0};
};

size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

Outcome Fetch(const std::string& url, long timeoutMs = 5000) {
    curl::CommonOptions options;
    curl::EasyHandle easy = curl::NewEasy();
    Outcome outcome;
    EXPECT_EQ(options.ApplyTo(easy.get()), CURLE_OK);
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &outcome.body);
    const auto start = std::chrono::steady_clock::now();
    outcome.code = curl_easy_perform(easy.get());
    outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &outcome.status);
    return outcome;
}

class CurlHandlesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }
    void TearDown() override { m_server.Stop(); }
    test_http::HttpServer m_server;
};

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
    EXPECT_EQ(request.raw.rfind("GET /page?x=1 HTTP/1.1\r\n", 0), 0u);
}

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

TEST_F(CurlHandlesTest, OnlyHttpAndHttpsAndNoProxyFromTheEnvironment) {
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    m_server.Answer("/", Reply::Page("direct"));
    EXPECT_EQ(Fetch(m_server.Url("/")).body, "direct");
    unsetenv("http_proxy");
    EXPECT_EQ(Fetch("file:///etc/hostname").code, CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(Fetch("ftp://127.0.0.1/").code, CURLE_UNSUPPORTED_PROTOCOL);
}

// The fixture's misbehaviours, each seen from a client with a short time-out.
TEST_F(CurlHandlesTest, ServerMisbehavioursEndTheTransfer) {
    struct Case {
        const char* name;
        Reply reply;
        std::optional<CURLcode> expected;  // none: any failure
    };
    const Case cases[] = {
        {"stall", Reply::Stall(), CURLE_OPERATION_TIMEDOUT},
        {"trickle", Reply::Trickle("abcdef", 300ms), CURLE_OPERATION_TIMEDOUT},
        {"endless headers", Reply::EndlessHeaders(), std::nullopt},
        {"closed mid-body", Reply::CloseMidBody(std::string(1000, 'b'), 10), CURLE_PARTIAL_FILE},
        {"reset", Reply::Reset(), std::nullopt},
        {"garbage", Reply::Garbage(), std::nullopt},
    };
    for (const Case& c : cases) {
        m_server.Queue(c.reply);
        const Outcome outcome = Fetch(m_server.Url("/"), 1000);
        if (c.expected)
            EXPECT_EQ(outcome.code, *c.expected) << c.name;
        else
            EXPECT_NE(outcome.code, CURLE_OK) << c.name;
    }
    const Outcome refused = Fetch("http://127.0.0.1:" + std::to_string(test_http::RefusedPort()));
    EXPECT_EQ(refused.code, CURLE_COULDNT_CONNECT);
    EXPECT_TRUE(m_server.WaitForNoConnection(2000ms));
}

TEST_F(CurlHandlesTest, HugeBodyArrivesWhole) {
    m_server.Queue(Reply::Huge(5u * 1024 * 1024));
    const Outcome outcome = Fetch(m_server.Url("/"), 20000);
    EXPECT_EQ(outcome.code, CURLE_OK);
    EXPECT_EQ(outcome.body.size(), 5u * 1024 * 1024);
}

TEST(HttpServerLifetime, StopMidStallIsPrompt) {
    test_http::HttpServer server;
    ASSERT_TRUE(server.Start());
    server.SetDefault(Reply::Stall());
    std::thread client([&] { Fetch(server.Url("/"), 10000); });
    ASSERT_TRUE(server.WaitForRequests(1));
    const auto start = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    client.join();
}

}  // namespace
