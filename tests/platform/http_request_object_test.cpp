// The synchronous request object against the loopback server: what goes out, what comes back,
// and that every way an exchange fails leaves nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/net/http_request_object.h"
#include "support/http_server.h"

namespace {

using namespace std::chrono_literals;
using test_http::Reply;

// Each test gets a freshly started loopback server and a new request object. If either fails in
// SetUp, the ASSERT ends the test before its body runs. TearDown stops the server.
class HttpRequestObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Start());
        m_object = CreateHttpRequestObject();
        ASSERT_NE(m_object, nullptr);
    }
    void TearDown() override { m_server.Stop(); }

    // Copies the response bytes into a Text so they can be compared with string literals.
    Text Body() const {
        const Bytes body = m_object->ResponseBody();
        return Text(body.begin(), body.end());
    }

    test_http::HttpServer m_server;
    std::unique_ptr<HttpRequestObject> m_object;
};

// The value is written directly after the colon, so the value's own leading blank is the
// separator. " 1" gives "X-First: 1" and "" gives "X-Empty:". The list must hold no Expect line
// even for the 2 MiB body, and 2 * 1024 * 1024 is the 2097152 in Content-Length.
TEST_F(HttpRequestObjectTest, SendsOnlyTheHeadersSetPlusHostAndLength) {
    m_object->Open("POST", m_server.Url("/form"));
    m_object->SetRequestHeader("X-First", " 1");
    m_object->SetRequestHeader("X-Empty", "");
    m_object->SetRequestHeader("X-Colons", " a:b:c");
    // A body over 1 MB would make libcurl ask for 100-continue on its own.
    m_object->Send(Text(2 * 1024 * 1024, 'x'));
    ASSERT_EQ(m_server.RequestCount(), 1u);
    const auto request = m_server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body.size(), 2u * 1024 * 1024);
    EXPECT_EQ(request.HeadLines(),
              (std::vector<std::string>{
                  "POST /form HTTP/1.1", "Host: 127.0.0.1:" + std::to_string(m_server.Port()),
                  "X-First: 1", "X-Empty:", "X-Colons: a:b:c", "Content-Length: 2097152"}));
}

// Each refused pair has a CR, LF or NUL in its value, or a blank, nothing, or CR LF in its name.
// None of them may reach the wire, while the later valid header still does.
TEST_F(HttpRequestObjectTest, RefusesHeadersThatWouldForgeOthers) {
    m_object->Open("GET", m_server.Url("/"));
    for (const auto& [name, value] : std::vector<std::pair<Text, Text>>{
             {"X-Cr", " a\rInjected: 1"},
             {"X-Lf", " a\nInjected: 2"},
             {"X-Zero", Text(" a\0b", 4)},
             {"X Blank", " a"},
             {"", " nameless"},
             {"X-Bad\r\nInjected", " 3"},
         })
        m_object->SetRequestHeader(name, value);
    m_object->SetRequestHeader("X-Kept", " yes");
    m_object->Send();
    ASSERT_EQ(m_server.RequestCount(), 1u);
    const std::vector<std::string> lines = m_server.Requests().at(0).HeadLines();
    ASSERT_EQ(lines.size(), 3u);  // the request line, Host, and the one header kept
    EXPECT_EQ(lines[2], "X-Kept: yes");
}

// None of these methods is a token: one has CR LF, one is empty, one has LF and one has a space.
// So each Send ends with an empty body and no request, which the count of zero after all four
// confirms.
TEST_F(HttpRequestObjectTest, AMethodThatIsNoTokenSendsNothing) {
    for (const Text method : {"GET /x HTTP/1.1\r\nX: y", "", "G\nET", "GE T"}) {
        m_object->Open(method, m_server.Url("/"));
        m_object->Send();
        EXPECT_TRUE(m_object->ResponseBody().empty());
    }
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(HttpRequestObjectTest, HeaderTextIsTheFinalAnswersLinesJoinedByCrLf) {
    m_server.Answer("/start", Reply::Redirect("/final"));
    m_server.Answer("/final",
                    Reply::Page("done", 200, {{"X-Final", "yes"}, {"Set-Cookie", "a=1"}}));
    m_object->Open("POST", m_server.Url("/start"));
    m_object->Send(Text("k=v"));
    EXPECT_EQ(Body(), "done");
    EXPECT_EQ(m_object->Status(), 200);
    // Only the final answer's header lines appear, without its status line. They are joined by CR
    // LF with none after the last, and the redirect's own headers are dropped.
    EXPECT_EQ(m_object->GetAllResponseHeaders(),
              "X-Final: yes\r\nSet-Cookie: a=1\r\nContent-Length: 4\r\nConnection: close");
    // A 302 turns a POST into a GET, as browsers do.
    ASSERT_EQ(m_server.RequestCount(), 2u);
    EXPECT_EQ(m_server.Requests()[1].method, "GET");
}

// With option 6 set to 0, the 302 itself becomes the result. Its status, body and Location header
// are kept, and only one request reaches the server.
TEST_F(HttpRequestObjectTest, OptionSixStopsRedirects) {
    m_server.Answer("/start", Reply::Redirect("/final"));
    m_object->Open("GET", m_server.Url("/start"));
    m_object->SetOption(6, 0);
    m_object->Send();
    EXPECT_EQ(m_object->Status(), 302);
    EXPECT_EQ(Body(), "moved");
    EXPECT_NE(m_object->GetAllResponseHeaders().find("Location: /final"), Text::npos);
    EXPECT_EQ(m_server.RequestCount(), 1u);
}

TEST_F(HttpRequestObjectTest, FollowsAtMostTenRedirects) {
    // /hop/N leads to /hop/N-1; /hop/0 is the page.
    m_server.SetHandler([](const test_http::Request& request) {
        // substr(5) skips "/hop/", so "/hop/3" gives 3 and takes three redirects to reach the
        // page.
        const int n = std::stoi(request.path.substr(5));
        return n == 0 ? Reply::Page("arrived") : Reply::Redirect("/hop/" + std::to_string(n - 1));
    });
    m_object->Open("GET", m_server.Url("/hop/10"));
    m_object->Send();
    EXPECT_EQ(Body(), "arrived");
    // /hop/10 needs ten redirects and succeeds. /hop/11 needs eleven, so the whole exchange fails,
    // leaving both body and header text empty.
    m_object->Open("GET", m_server.Url("/hop/11"));
    m_object->Send();
    EXPECT_TRUE(Body().empty());
    EXPECT_TRUE(m_object->GetAllResponseHeaders().empty());
}

// A body of exactly 8388608 bytes is kept whole. One byte more is not truncated: it fails the
// exchange and clears the headers as well.
TEST_F(HttpRequestObjectTest, CapsTheBodyAtEightMegabytes) {
    m_server.Queue(Reply::Huge(8u * 1024 * 1024));
    m_object->Open("GET", m_server.Url("/"));
    m_object->Send();
    EXPECT_EQ(m_object->ResponseBody().size(), 8u * 1024 * 1024);

    m_server.Queue(Reply::Huge(8u * 1024 * 1024 + 1));
    m_object->Open("GET", m_server.Url("/"));
    m_object->Send();
    EXPECT_TRUE(m_object->ResponseBody().empty());
    EXPECT_TRUE(m_object->GetAllResponseHeaders().empty());
}

TEST_F(HttpRequestObjectTest, CapsTheHeaderTextAtSixtyFourKilobytes) {
    const Text filler(1000, 'h');
    test_http::HeaderLines many;
    // Seventy headers with 1000-byte values come to over 70000 bytes, past 65536. The exchange
    // fails even though the body is only "body".
    for (int i = 0; i < 70; ++i) many.emplace_back("X-Filler-" + std::to_string(i), filler);
    m_server.Queue(Reply::Page("body", 200, many));
    m_object->Open("GET", m_server.Url("/"));
    m_object->Send();
    EXPECT_TRUE(m_object->ResponseBody().empty());
    EXPECT_TRUE(m_object->GetAllResponseHeaders().empty());
}

// A server that sends a byte within each phase's time-out still ends at the sum of the four.
TEST_F(HttpRequestObjectTest, TheWholeExchangeEndsAtTheSumOfTheTimeouts) {
    // One byte arrives every 200 ms, inside each 250 ms phase limit. So only the 1000 ms total can
    // end the exchange, after a handful of the 100 bytes.
    m_server.Queue(Reply::TrickleBody(Text(100, 'b'), 200ms));
    m_object->SetTimeouts(250, 250, 250, 250);
    m_object->Open("GET", m_server.Url("/"));
    m_object->Send();
    // The whole answer would arrive, after 20 s at this pace.
    EXPECT_TRUE(m_object->ResponseBody().empty());
}

// The stalled reply never sends a byte, so the 1000 ms receive time-out is what fails the
// exchange.
TEST_F(HttpRequestObjectTest, ASilentServerFailsTheReceiveTimeout) {
    m_server.Queue(Reply::Stall());
    // The sum is an hour: only the receive time-out can end the exchange within the test's time.
    m_object->SetTimeouts(0, 3600000, 0, 1000);
    m_object->Open("GET", m_server.Url("/"));
    m_object->Send();
    EXPECT_TRUE(m_object->ResponseBody().empty());
}

// Schemes other than http and https, and text that is no URL at all, must each end with an empty
// body.
TEST_F(HttpRequestObjectTest, OnlyHttpAndHttps) {
    for (const Text url :
         {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "not a url"}) {
        m_object->Open("GET", url);
        m_object->Send();
        EXPECT_TRUE(m_object->ResponseBody().empty()) << url;
    }
}

}  // namespace
