// The synchronous request routine: what it hands the request object, what goes out on the wire,
// and what it writes back into the caller's variables.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "platform/net/com.h"
#include "platform/net/curl_handles.h"
#include "platform/net/http_request_object.h"
#include "support/http_server.h"
#include "web/com_http_request.h"

namespace {

using test_http::Reply;

// Passes every call on to the real object and notes the calls that the routine decides.
class RecordingObject : public HttpRequestObject {
public:
    // Takes ownership of the wrapped transport object but holds the call log by reference, so
    // every line it records lands in the fixture's m_calls, and that vector must outlive each
    // object the factory hands out.
    RecordingObject(std::unique_ptr<HttpRequestObject> inner, std::vector<std::string>& calls)
        : m_inner(std::move(inner)), m_calls(calls) {}
    // All four values are written in order into one string, so a test compares the whole call at
    // once, e.g. "SetTimeouts 2000 2000 2000 2000" for a two-second time-out.
    void SetTimeouts(int a, int b, int c, int d) override {
        m_calls.push_back("SetTimeouts " + std::to_string(a) + " " + std::to_string(b) + " " +
                          std::to_string(c) + " " + std::to_string(d));
        m_inner->SetTimeouts(a, b, c, d);
    }
    void Open(const Text& method, const Text& url, bool async) override {
        // Only the method is logged; the URL is passed on but left out of the record.
        m_calls.push_back("Open " + method);
        m_inner->Open(method, url, async);
    }
    void SetOption(int index, int value) override {
        m_calls.push_back("Option " + std::to_string(index) + "=" + std::to_string(value));
        m_inner->SetOption(index, value);
    }
    void SetRequestHeader(const Text& name, const Text& value) override {
        m_calls.push_back("Header [" + name + "][" + value + "]");
        m_inner->SetRequestHeader(name, value);
    }
    // Sending, reading the answer and Status are passed on unrecorded; tests check their effect on
    // what the server received instead.
    void Send(const Text& body) override { m_inner->Send(body); }
    void Send(const Bytes& body) override { m_inner->Send(body); }
    Bytes ResponseBody() const override { return m_inner->ResponseBody(); }
    Text GetAllResponseHeaders() const override { return m_inner->GetAllResponseHeaders(); }
    int Status() const override { return m_inner->Status(); }

private:
    std::unique_ptr<HttpRequestObject> m_inner;
    std::vector<std::string>& m_calls;
};

class ComHttpRequestTest : public ::testing::Test {
protected:
    // The order matters: the server must listen before the host map points shop.example at its
    // port, and the COM balance is noted last, after all setup, so TearDown sees only what the
    // test's own calls changed.
    void SetUp() override {
        ASSERT_TRUE(m_server.Start());
        SetTestHostMap({{"shop.example", m_server.Port()}});
        // The factory captures this, which is why TearDown replaces it with an empty one before
        // the fixture and its m_calls go away.
        SetHttpRequestObjectFactory([this] {
            return std::make_unique<RecordingObject>(CreateTransportRequestObject(), m_calls);
        });
        // A difference rather than a zero check: earlier code may leave its own balance, and only
        // a change made during the test counts as an unpaired initialize.
        m_comBalance = ComInitializeCount() - ComUninitializeCount();
    }
    void TearDown() override {
        EXPECT_EQ(ComInitializeCount() - ComUninitializeCount(), m_comBalance)
            << "CoInitialize without its CoUninitialize";
        SetHttpRequestObjectFactory({});
        ClearTestHostMap();
        m_server.Stop();
    }

    // rfind(prefix, 0) can only match at position 0, so this is a prefix test; matching calls keep
    // the order in which they were made.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : m_calls)
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        return found;
    }

    const Text m_url = "http://shop.example/page";
    test_http::HttpServer m_server;
    std::vector<std::string> m_calls;
    int m_comBalance = 0;
};

// The cases pin the conversion: 1 second makes no SetTimeouts call, 0 and any negative value fall
// back to 15000 ms, 2 gives 2000 ms, and 3000000 seconds, which is 3000000000 ms and past INT_MAX
// (2147483647), is clamped to INT_MAX for all four.
TEST_F(ComHttpRequestTest, TimeoutSecondsBecomeFourEqualMilliseconds) {
    const std::string s15000 = "SetTimeouts 15000 15000 15000 15000";
    const std::string sMax = "SetTimeouts " + std::to_string(INT_MAX) + " " +
                             std::to_string(INT_MAX) + " " + std::to_string(INT_MAX) + " " +
                             std::to_string(INT_MAX);
    const struct {
        int seconds;
        std::vector<std::string> calls;
    } cases[] = {
        {1, {}},  // the object keeps its own
        {0, {s15000}},
        {-5, {s15000}},
        {INT_MIN, {s15000}},
        {2, {"SetTimeouts 2000 2000 2000 2000"}},
        {3000000, {sMax}},  // clamped, not wrapped round
    };
    for (const auto& c : cases) {
        m_calls.clear();
        // Arguments are positional; the ninth is the time-out in seconds, and the others are left
        // empty or null so only the time-out varies.
        ComHttpRequest(m_url, nullptr, {}, nullptr, nullptr, nullptr, nullptr, false, c.seconds);
        EXPECT_EQ(CallsStartingWith("SetTimeouts"), c.calls) << c.seconds;
    }
    // The last call omits the time-out altogether and must act like a zero: one call with the
    // 15000 default.
    m_calls.clear();
    ComHttpRequest(m_url);
    EXPECT_EQ(CallsStartingWith("SetTimeouts"), std::vector<std::string>{s15000}) << "omitted";
}

// A lowercase method is written back upper-cased, an empty one is written back as "GET", and a
// null method pointer still sends GET.
TEST_F(ComHttpRequestTest, MethodIsUpperCasedInPlace) {
    Text method = "post";
    ComHttpRequest(m_url, &method, "k=v");
    EXPECT_EQ(method, "POST");
    Text empty;
    ComHttpRequest(m_url, &empty);
    EXPECT_EQ(empty, "GET");
    ComHttpRequest(m_url);
    // Exactly three requests prove each call reached the server once, and the indexes below follow
    // call order.
    ASSERT_EQ(m_server.RequestCount(), 3u);
    const auto requests = m_server.Requests();
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "k=v");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[2].method, "GET");
}

TEST_F(ComHttpRequestTest, EmptyHeadersBecomeTheDefaultsAndGoOutInOrder) {
    // Pins the length of the default block, so any edit to its text fails here before the header
    // comparisons.
    EXPECT_EQ(kDefaultRequestHeaderBlock.size(), 163u);
    Text headers;
    ComHttpRequest(m_url, nullptr, {}, nullptr, nullptr, &headers);
    // An empty header text is replaced by a Referer line for the request's own URL followed by the
    // default block.
    EXPECT_EQ(headers, "Referer: " + m_url + kDefaultRequestHeaderBlock);
    EXPECT_EQ(CallsStartingWith("Header"),
              (std::vector<std::string>{
                  "Header [Referer][ http://shop.example/page]", "Header [Accept][ */*]",
                  "Header [Accept-Language][ zh-cn]",
                  "Header [User-Agent][ Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; "
                  "Trident/5.0)]",
                  "Header [Content-Type][ application/x-www-form-urlencoded]"}));
    // On the wire Host comes first, then the headers in the order they were set, with the leading
    // blank after each colon dropped.
    EXPECT_EQ(m_server.Requests().at(0).HeadLines(),
              (std::vector<std::string>{
                  "GET /page HTTP/1.1", "Host: shop.example", "Referer: http://shop.example/page",
                  "Accept: */*", "Accept-Language: zh-cn",
                  "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)",
                  "Content-Type: application/x-www-form-urlencoded"}));
}

// Each piece is split at its first colon only; pieces are separated by CRLF, a piece with no
// colon, including an empty one, sets nothing, and "X-B:2" keeps its value with no blank.
TEST_F(ComHttpRequestTest, HeaderLinesAreSplitAtTheirFirstColon) {
    const struct {
        const char* name;
        Text headers;
        std::vector<std::string> calls;
    } cases[] = {
        {"one line keeps its later colons", "X-A: b:c", {"Header [X-A][ b:c]"}},
        {"pieces without a colon are skipped",
         "X-A: 1\r\nnothing\r\n\r\nX-B:2",
         {"Header [X-A][ 1]", "Header [X-B][2]"}},
        {"no colon at all sets nothing", "no header here", {}},
    };
    for (const auto& c : cases) {
        m_calls.clear();
        Text headers = c.headers;
        ComHttpRequest(m_url, nullptr, {}, nullptr, nullptr, &headers);
        EXPECT_EQ(CallsStartingWith("Header"), c.calls) << c.name;
        // A non-empty header text is written back unchanged, unlike the empty text, which is
        // replaced by the defaults.
        EXPECT_EQ(headers, c.headers) << c.name;
    }
    // at(0) is the first case's request; its last head line shows the value's later colon reached
    // the wire intact.
    EXPECT_EQ(m_server.Requests().at(0).HeadLines().back(), "X-A: b:c");
}

// Set-Cookie names match in any case, and each value runs to its ";" or the end of the line; the
// merged text goes back to cookies, only the new pairs replace "stale" in received, and
// X-Set-Cookie-Count adds nothing.
TEST_F(ComHttpRequestTest, CookiesGoOutAndComeBackMerged) {
    m_server.Queue(Reply::Page("ok", 200,
                               {{"Set-Cookie", "b=2; path=/"},
                                {"Set-Cookie", "c=3"},  // no ";": runs to the line's end
                                {"set-cookie", "d=4; HttpOnly"},
                                {"X-Set-Cookie-Count", "3"}}));
    Text cookies = "a=1";
    Text received = "stale";
    ComHttpRequest(m_url, nullptr, {}, &cookies, &received);
    EXPECT_EQ(m_server.Requests()[0].Header("Cookie"), "a=1");
    EXPECT_EQ(CallsStartingWith("Header [Cookie]"),
              std::vector<std::string>{"Header [Cookie][a=1]"});
    EXPECT_EQ(cookies, "a=1; b=2; c=3; d=4;");
    EXPECT_EQ(received, "b=2; c=3; d=4;");

    // No cookie text: no Cookie header at all.
    ComHttpRequest(m_url);
    EXPECT_TRUE(m_server.Requests()[1].Header("Cookie").empty());
    // The raw request text is searched too, so not even an empty Cookie header may be sent.
    EXPECT_EQ(m_server.Requests()[1].raw.find("Cookie"), std::string::npos);
}

// Location is matched by exact name in any case and trimmed, the last one wins, Content-Location
// does not count, and with no Location header the incoming value stays as it was.
TEST_F(ComHttpRequestTest, LocationComesOnlyFromALocationHeader) {
    const struct {
        const char* name;
        test_http::HeaderLines answer;
        Text incoming;
        Text location;
    } cases[] = {
        {"a Location header", {{"Location", "/next"}}, "", "/next"},
        {"any case of its name", {{"location", "  /lower  "}}, "", "/lower"},
        {"the last of two wins", {{"Location", "/one"}, {"Location", "/two"}}, "", "/two"},
        {"Content-Location is not one", {{"Content-Location", "/content"}}, "kept", "kept"},
        {"none keeps an empty incoming value", {{"X-Other", "1"}}, "", ""},
        {"none keeps the incoming value", {}, "before", "before"},
        {"its colons are kept",
         {{"Location", "http://shop.example:81/x"}},
         "",
         "http://shop.example:81/x"},
    };
    for (const auto& c : cases) {
        m_server.Queue(Reply::Page("ok", 200, c.answer));
        Text location = c.incoming;
        Text responseHeaders;
        ComHttpRequest(m_url, nullptr, {}, nullptr, nullptr, nullptr, &location, false, 0,
                       &responseHeaders);
        EXPECT_EQ(location, c.location) << c.name;
        // Every case gets response header text back, whatever happens to location.
        EXPECT_FALSE(responseHeaders.empty()) << c.name;
    }
}

// The byte body goes out exactly, zero and 0xFF bytes included, and the text body "ignored" is not
// sent at all.
TEST_F(ComHttpRequestTest, BodyBytesGoOutExactlyAndWinOverTheText) {
    m_server.SetHandler(
        [](const test_http::Request& request) { return Reply::Page(request.body); });
    const Bytes sent = {'a', 0, 'b', 0xFF, 0, '\r', '\n'};
    const Bytes body = ComHttpRequest(m_url, nullptr, "ignored", nullptr, nullptr, nullptr, nullptr,
                                      false, 0, nullptr, sent);
    EXPECT_EQ(m_server.Requests()[0].body, std::string(sent.begin(), sent.end()));
    EXPECT_EQ(body, sent);
    // As a text the body ends at its first zero byte.
    EXPECT_EQ(ComHttpRequestText(m_url, nullptr, {}, nullptr, nullptr, nullptr, nullptr, false, 0,
                                 nullptr, sent),
              "a");
}

// By default the redirect is followed: the text is the final page, location stays empty and the
// headers are the final answer's, with no Location.
TEST_F(ComHttpRequestTest, RedirectsAreFollowedUnlessRefused) {
    m_server.Answer("/page", Reply::Redirect("/final"));
    m_server.Answer("/final", Reply::Page("final page", 200, {{"X-Final", "1"}}));
    Text location, responseHeaders;
    EXPECT_EQ(ComHttpRequestText(m_url, nullptr, {}, nullptr, nullptr, nullptr, &location, false, 0,
                                 &responseHeaders),
              "final page");
    EXPECT_EQ(location, "");
    EXPECT_NE(responseHeaders.find("X-Final: 1"), Text::npos);
    EXPECT_EQ(responseHeaders.find("Location"), Text::npos);

    // Clearing the log leaves only the second call's options; refusing redirects is one SetOption
    // call with index 6 set to 0, and the redirect's own body and Location come back.
    m_calls.clear();
    EXPECT_EQ(ComHttpRequestText(m_url, nullptr, {}, nullptr, nullptr, nullptr, &location, true, 0,
                                 &responseHeaders),
              "moved");
    EXPECT_EQ(CallsStartingWith("Option"), std::vector<std::string>{"Option 6=0"});
    EXPECT_EQ(location, "/final");
}

// After a redirect the status is that of the last answer, 404 here; when the connection is refused
// it is set to 0 rather than left at -1.
TEST_F(ComHttpRequestTest, StatusOfTheFinalAnswer) {
    m_server.Answer("/page", Reply::Redirect("/gone"));
    m_server.Answer("/gone", Reply::Page("error page", 404));
    int status = -1;
    EXPECT_EQ(ComHttpRequestText(m_url, nullptr, {}, nullptr, nullptr, nullptr, nullptr, false, 0,
                                 nullptr, {}, &status),
              "error page");
    EXPECT_EQ(status, 404);
    SetTestHostMap({{"shop.example", test_http::RefusedPort()}});
    ComHttpRequest(m_url, nullptr, {}, nullptr, nullptr, nullptr, nullptr, false, 0, nullptr, {},
                   &status);
    EXPECT_EQ(status, 0) << "no answer";
}

// When the factory yields no object, nothing is sent and every caller variable, including the
// method, stays exactly as given.
TEST_F(ComHttpRequestTest, NoTransportTouchesNoParameter) {
    SetHttpRequestObjectFactory([] { return nullptr; });
    Text method = "post", cookies = "a=1", received = "r", headers = "", location = "l",
         responseHeaders = "h";
    const Bytes body = ComHttpRequest(m_url, &method, "x", &cookies, &received, &headers, &location,
                                      true, 2, &responseHeaders);
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(method, "post");
    EXPECT_EQ(cookies, "a=1");
    EXPECT_EQ(received, "r");
    EXPECT_EQ(headers, "");
    EXPECT_EQ(location, "l");
    EXPECT_EQ(responseHeaders, "h");
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

// A file URL and a method carrying CR LF plus an extra header line both send nothing at all.
TEST_F(ComHttpRequestTest, HostileInputsSendNothingForged) {
    EXPECT_TRUE(ComHttpRequest("file:///etc/passwd").empty());
    Text method = "GET /x HTTP/1.1\r\nX-Forged: 1\r\n";
    EXPECT_TRUE(ComHttpRequest(m_url, &method).empty());
    EXPECT_EQ(m_server.RequestCount(), 0u);

    // The header text holds a bare LF inside its first piece; the expectation is that no X-Forged
    // line reaches the wire while X-B, after a real CRLF, still arrives.
    Text headers = "X-A: a\nX-Forged: 2\r\nX-B: b";
    ComHttpRequest(m_url, nullptr, {}, nullptr, nullptr, &headers);
    ASSERT_EQ(m_server.RequestCount(), 1u);
    EXPECT_EQ(m_server.Requests()[0].raw.find("X-Forged"), std::string::npos);
    EXPECT_EQ(m_server.Requests()[0].Header("X-B"), "b");
}

// Every way an exchange goes wrong gives an empty body and empty header text.
TEST_F(ComHttpRequestTest, FailedExchangesLeaveNothing) {
    // Each bad reply runs with a two-second time-out; a failure must clear the header text to ""
    // rather than keep "before", and give an empty body.
    const struct {
        const char* name;
        Reply reply;
    } cases[] = {
        {"stall", Reply::Stall()},
        {"a byte a second", Reply::Trickle(Text(100, 'b'))},
        {"endless headers", Reply::EndlessHeaders()},
        {"50 MB", Reply::Huge()},
        {"closed mid-body", Reply::CloseMidBody(Text(1000, 'b'), 100)},
        {"reset", Reply::Reset(100, Text(1000, 'b'))},
        {"garbage", Reply::Garbage()},
    };
    for (const auto& c : cases) {
        m_server.Queue(c.reply);
        Text responseHeaders = "before";
        const Bytes body = ComHttpRequest(m_url, nullptr, {}, nullptr, nullptr, nullptr, nullptr,
                                          false, 2, &responseHeaders);
        EXPECT_TRUE(body.empty()) << c.name;
        EXPECT_EQ(responseHeaders, "") << c.name;
    }
    // A nullopt entry makes the name unresolvable, while shop.example now points at a port where
    // nothing listens.
    SetTestHostMap({{"shop.example", test_http::RefusedPort()}, {"gone.example", std::nullopt}});
    EXPECT_TRUE(ComHttpRequest(m_url).empty()) << "refused";
    EXPECT_TRUE(ComHttpRequest("http://gone.example/").empty()) << "no such name";
}

}  // namespace
