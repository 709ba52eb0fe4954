// The request worker against the loopback server: the header text it sends, the cookies it
// takes and keeps, redirects, TLS only for secure URLs, the proxy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/curl_handles.h"
#include "platform/text/values.h"
#include "support/http_server.h"
#include "web/http_request_worker.h"

using test_http::HttpServer;
using test_http::Reply;

namespace {

// Sent as the User-Agent value whenever the caller's header text gives none.
const std::string kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.648; .NET CLR 3.5.21022)";
// A whole header line, name included, unlike kDefaultAgent, which is only the value.
const std::string kDefaultAccept =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*";

// Packs the arguments into seven slots in the order URL, method, proxy, header text, post data,
// cookie text and the redirect flag as text, then runs the worker on this thread; afterwards slot
// 0 holds the body, slot 1 the cookies taken and slot 5 the raw header text.
std::unique_ptr<RequestRecord> RunWorker(const Text& url, const Text& method = "GET",
                                         const Text& proxy = {}, const Text& headers = {},
                                         const Bytes& postData = {}, const Text& cookies = {},
                                         bool redirects = true) {
    auto record = std::make_unique<RequestRecord>();
    record->slots = {TextToBytes(url),
                     TextToBytes(method),
                     TextToBytes(proxy),
                     TextToBytes(headers),
                     postData,
                     TextToBytes(cookies),
                     TextToBytes(ToText(redirects))};
    HttpRequestWorker(*record);
    return record;
}

// Copies a slot's bytes into Text; the index is not checked.
Text Slot(const RequestRecord& record, int slot) {
    return Text(record.slots[slot].begin(), record.slots[slot].end());
}

class RequestWorker : public ::testing::Test {
protected:
    // Stored cookies are cleared on both sides so none set in one test is sent in the next.
    void SetUp() override {
        ASSERT_TRUE(m_server.Start());
        ClearInternetCookies();
    }
    void TearDown() override {
        m_server.Stop();
        ClearInternetCookies();
    }
    // The loopback address and port, as the Host header carries them for URLs built by
    // m_server.Url.
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_server.Port()); }

    HttpServer m_server;
};

struct HeaderCase {
    const char* name;
    Text method;
    Text headers;
    Text postData;
    Text cookies;
    // After the request line and Host; "<url>" stands for the request's URL.
    std::vector<std::string> lines;
};

class WorkerHeaders : public RequestWorker, public ::testing::WithParamInterface<HeaderCase> {};

// Expected lines are the request line, Host, then the case's lines with "<url>" replaced by the
// full URL; the default agent goes right after Host unless the case gives its own User-Agent line.
TEST_P(WorkerHeaders, SendsTheHeaderTextByteForByte) {
    const HeaderCase& c = GetParam();
    m_server.SetDefault(Reply::Page("ok"));
    const Text url = m_server.Url("/a/b?c=1");
    RunWorker(url, c.method, {}, c.headers, TextToBytes(c.postData), c.cookies);
    ASSERT_TRUE(m_server.WaitForRequests(1));
    const test_http::Request sent = m_server.Requests().at(0);

    std::vector<std::string> expected = {c.method + " /a/b?c=1 HTTP/1.1", "Host: " + Host()};
    bool agentGiven = false;
    for (std::string line : c.lines) {
        if (line.rfind("User-Agent:", 0) == 0) agentGiven = true;
        const auto at = line.find("<url>");
        // Only the first "<url>" is replaced; 5 is the length of that marker.
        if (at != std::string::npos) line.replace(at, 5, url);
        expected.push_back(line);
    }
    if (!agentGiven) expected.insert(expected.begin() + 2, "User-Agent: " + kDefaultAgent);
    EXPECT_EQ(sent.HeadLines(), expected);
    EXPECT_EQ(sent.body, c.postData);
}

// A given Accept-Language suppresses both default Accept lines; any name containing "Referer"
// suppresses the default Referer; a "RefererNo" piece is removed and does the same; a line without
// CRLF has the next default appended to it; a POST with data adds Content-Type and Content-Length
// 7, the length of "k=v&x=1".
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkerHeaders,
    ::testing::Values(
        HeaderCase{"Defaults",
                   "GET",
                   "",
                   "",
                   "",
                   {kDefaultAccept, "Referer: <url>", "Accept-Language: zh-cn"}},
        HeaderCase{"AcceptLanguageAlsoStandsForAccept",
                   "GET",
                   "Accept-Language: en\r\n",
                   "",
                   "",
                   {"Accept-Language: en", "Referer: <url>"}},
        HeaderCase{"RefererInsideAnotherNameCounts",
                   "GET",
                   "X-Referer-Id: 7\r\n",
                   "",
                   "",
                   {"X-Referer-Id: 7", kDefaultAccept, "Accept-Language: zh-cn"}},
        HeaderCase{"RefererNoMarkerIsTakenOut",
                   "GET",
                   "X-A: 1\r\nRefererNo\r\n",
                   "",
                   "",
                   {"X-A: 1", kDefaultAccept, "Accept-Language: zh-cn"}},
        HeaderCase{
            "CallersAgentIsSentOnce",
            "GET",
            "User-Agent: Tester 1\r\n",
            "",
            "",
            {"User-Agent: Tester 1", kDefaultAccept, "Referer: <url>", "Accept-Language: zh-cn"}},
        // libcurl on its own would drop both.
        HeaderCase{"EmptyValuesGoOutEmpty",
                   "GET",
                   "X-A:\r\nX-B: \r\n",
                   "",
                   "",
                   {"X-A:", "X-B:", kDefaultAccept, "Referer: <url>", "Accept-Language: zh-cn"}},
        HeaderCase{"UnendedLineJoinsTheFirstDefault",
                   "GET",
                   "X-A: 1",
                   "",
                   "",
                   {"X-A: 1" + kDefaultAccept, "Referer: <url>", "Accept-Language: zh-cn"}},
        HeaderCase{
            "CookieTextGoesLastAndAlone",
            "GET",
            "",
            "",
            "s=1; t=2",
            {kDefaultAccept, "Referer: <url>", "Accept-Language: zh-cn", "Cookie: s=1; t=2"}},
        HeaderCase{"PostWithDataGetsTypeAndLength",
                   "POST",
                   "",
                   "k=v&x=1",
                   "",
                   {kDefaultAccept, "Referer: <url>", "Accept-Language: zh-cn",
                    "Content-Type: application/x-www-form-urlencoded", "Content-Length: 7"}},
        HeaderCase{"PostWithoutDataGetsNeither",
                   "POST",
                   "",
                   "",
                   "",
                   {kDefaultAccept, "Referer: <url>", "Accept-Language: zh-cn"}},
        HeaderCase{"PostKeepsTheCallersLength",
                   "POST",
                   "Content-Length: 3\r\n",
                   "abc",
                   "",
                   {"Content-Length: 3", kDefaultAccept, "Referer: <url>", "Accept-Language: zh-cn",
                    "Content-Type: application/x-www-form-urlencoded"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Slot 1 joins each Set-Cookie value up to its ";" with no blank: "flag" has no ";" and adds only
// ";", giving "a=1;b=2;;", and X-Not-Set-Cookie adds nothing; slot 5 starts with the status line
// and ends in CRLF.
TEST_F(RequestWorker, AnswerFillsBodyHeadersAndCookies) {
    m_server.SetDefault(Reply::Page("the body", 200,
                                    {{"Set-Cookie", "a=1; path=/"},
                                     {"Set-Cookie", "b=2; path=/"},
                                     {"Set-Cookie", "flag"},
                                     {"X-Not-Set-Cookie", "c=3"}}));
    const auto record = RunWorker(m_server.Url("/"));
    EXPECT_EQ(Slot(*record, 0), "the body");
    EXPECT_EQ(Slot(*record, 1), "a=1;b=2;;");
    const Text raw = Slot(*record, 5);
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raw;
    EXPECT_NE(raw.find("Set-Cookie: b=2; path=/\r\n"), std::string::npos);
    EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
    EXPECT_EQ(record->outcome.status, 200);
    EXPECT_EQ(record->outcome.fault, NetFault::None);
}

// Cookies set by the first answer go back to the same host, in either order, never to the other
// host, and a given cookie text is sent in place of the stored ones.
TEST_F(RequestWorker, StoredCookiesGoToTheirHostOnly) {
    ScopedTestHostMap map({{"one.example", m_server.Port()}, {"two.example", m_server.Port()}});
    m_server.Queue(Reply::Page("", 200, {{"Set-Cookie", "a=1; path=/"}, {"Set-Cookie", "b=2"}}));
    m_server.SetDefault(Reply::Page("again"));
    RunWorker("http://one.example/first");
    RunWorker("http://one.example/second");
    RunWorker("http://two.example/third");
    RunWorker("http://one.example/fourth", "GET", {}, {}, {}, "own=1");
    ASSERT_TRUE(m_server.WaitForRequests(4));
    const auto requests = m_server.Requests();
    EXPECT_EQ(requests[0].Header("Cookie"), "");
    const std::string sent = requests[1].Header("Cookie");
    EXPECT_TRUE(sent == "a=1; b=2" || sent == "b=2; a=1") << sent;
    EXPECT_EQ(requests[2].Header("Cookie"), "") << "a cookie leaked to another host";
    EXPECT_EQ(requests[3].Header("Cookie"), "own=1") << "given cookie text goes alone";
}

// A 3000-byte value is kept whole in both the taken cookies and the raw header text.
TEST_F(RequestWorker, LongSetCookieIsKeptWhole) {
    const std::string value(3000, 'v');
    m_server.SetDefault(Reply::Page("", 200, {{"Set-Cookie", "big=" + value + "; path=/"}}));
    const auto record = RunWorker(m_server.Url("/"));
    EXPECT_EQ(Slot(*record, 1), "big=" + value + ";");
    EXPECT_NE(Slot(*record, 5).find(value + "; path=/\r\n"), std::string::npos);
}

// With the flag false the 302 and its Location come back; a redirect to itself is followed until
// kInternetMaxRedirects is exceeded, so the server sees one request more than that limit.
TEST_F(RequestWorker, RedirectsFollowedForbiddenAndLooping) {
    m_server.Answer("/from", Reply::Redirect("/to"));
    m_server.Answer("/to", Reply::Page("arrived"));
    m_server.Answer("/loop", Reply::Redirect("/loop"));

    EXPECT_EQ(Slot(*RunWorker(m_server.Url("/from")), 0), "arrived");

    const auto forbidden = RunWorker(m_server.Url("/from"), "GET", {}, {}, {}, {}, false);
    EXPECT_EQ(forbidden->outcome.status, 302);
    EXPECT_NE(Slot(*forbidden, 5).find("Location: /to"), std::string::npos);

    const std::size_t before = m_server.RequestCount();
    const auto looping = RunWorker(m_server.Url("/loop"));
    EXPECT_EQ(looping->outcome.status, 302);
    EXPECT_EQ(looping->outcome.fault, NetFault::TooManyRedirects);
    EXPECT_EQ(m_server.RequestCount() - before, 1u + kInternetMaxRedirects);
}

// A redirect the transport will not follow is no answer: the page it left is not the one asked.
TEST_F(RequestWorker, RedirectToAnotherSchemeIsAFault) {
    // Only the first request is made; the redirect to an ftp URL is reported as RedirectRefused
    // with its 302 status.
    m_server.Answer("/ftp", Reply::Redirect("ftp://" + Host() + "/file"));
    const auto record = RunWorker(m_server.Url("/ftp"));
    EXPECT_EQ(record->outcome.status, 302);
    EXPECT_EQ(record->outcome.fault, NetFault::RedirectRefused);
    EXPECT_EQ(m_server.RequestCount(), 1u);
}

// 0x16 is the TLS handshake record type, so the https URL opens TLS against the plain server; the
// failed handshake leaves body and header slots empty.
TEST_F(RequestWorker, OnlyASecureUrlSpeaksTlsAndOnItsOwnPort) {
    const auto secure = RunWorker("https://" + Host() + "/x");
    ASSERT_TRUE(m_server.WaitForRequests(1));
    const std::string hello = m_server.Requests().at(0).raw;
    ASSERT_FALSE(hello.empty());
    EXPECT_EQ(static_cast<unsigned char>(hello[0]), 0x16) << "not a TLS handshake";
    EXPECT_EQ(secure->outcome.fault, NetFault::ConnectFailed);
    EXPECT_EQ(Slot(*secure, 0), "");
    EXPECT_EQ(Slot(*secure, 5), "") << "no answer, no header block";

    m_server.SetDefault(Reply::Page("plain"));
    // An https text inside the query does not make the URL secure.
    const auto plain = RunWorker(m_server.Url("/x?next=https://elsewhere/"));
    EXPECT_EQ(Slot(*plain, 0), "plain");
    ASSERT_TRUE(m_server.WaitForRequests(2));
    EXPECT_EQ(m_server.Requests().at(1).target, "/x?next=https://elsewhere/");
}

// Through the proxy the request target is the full URL, query included; proxy variables in the
// environment are not used, so the proxy's count stays at 1.
TEST_F(RequestWorker, ProxyServesPlainHttpAndTheEnvironmentIsIgnored) {
    HttpServer proxy;
    ASSERT_TRUE(proxy.Start());
    proxy.SetDefault(Reply::Page("via proxy"));
    // Nothing listens at the URL's own port: only the proxy can answer.
    const std::string far =
        "http://127.0.0.1:" + std::to_string(test_http::RefusedPort()) + "/page?q=1";
    const auto record = RunWorker(far, "GET", "127.0.0.1:" + std::to_string(proxy.Port()));
    EXPECT_EQ(Slot(*record, 0), "via proxy");
    ASSERT_TRUE(proxy.WaitForRequests(1));
    EXPECT_EQ(proxy.Requests().at(0).target, far);

    m_server.SetDefault(Reply::Page("direct"));
    const std::string environmentProxy = "http://127.0.0.1:" + std::to_string(proxy.Port());
    setenv("http_proxy", environmentProxy.c_str(), 1);
    setenv("HTTP_PROXY", environmentProxy.c_str(), 1);
    const auto direct = RunWorker(m_server.Url("/page"));
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    EXPECT_EQ(Slot(*direct, 0), "direct");
    EXPECT_EQ(proxy.RequestCount(), 1u);
    proxy.Stop();
}

// An unresolvable mapped name and an unmapped name both give NameNotFound; a body cut off after
// 1000 bytes keeps those bytes, and an oversized body stops at kInternetBodyCap.
TEST_F(RequestWorker, FaultsOfTheTransfer) {
    ScopedTestHostMap map({{"gone.example", std::nullopt}});
    EXPECT_EQ(RunWorker("http://gone.example/")->outcome.fault, NetFault::NameNotFound);
    EXPECT_EQ(RunWorker("http://unmapped.example/")->outcome.fault, NetFault::NameNotFound);
    const auto refused =
        RunWorker("http://127.0.0.1:" + std::to_string(test_http::RefusedPort()) + "/");
    EXPECT_EQ(refused->outcome.fault, NetFault::Refused);

    m_server.Queue(Reply::CloseMidBody(std::string(5000, 'x'), 1000));
    const auto cut = RunWorker(m_server.Url("/"));
    EXPECT_EQ(cut->outcome.fault, NetFault::BrokenOff);
    EXPECT_EQ(cut->slots[0].size(), 1000u) << "what arrived is kept";

    m_server.Queue(Reply::Huge(kInternetBodyCap + 4096));
    const auto huge = RunWorker(m_server.Url("/"));
    EXPECT_EQ(huge->outcome.fault, NetFault::OverCap);
    EXPECT_LE(huge->slots[0].size(), kInternetBodyCap);

    m_server.Queue(Reply::Garbage());
    EXPECT_EQ(RunWorker(m_server.Url("/"))->outcome.fault, NetFault::BrokenOff);
}

}  // namespace
