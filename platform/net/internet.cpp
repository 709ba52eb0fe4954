/*
 * Offers a session, connection and request API over libcurl. InternetSession holds the user agent
 * and an HTTP proxy, and InternetConnection adds a host and port. HttpRequest::Open builds a URL
 * from these and a path. Send applies the common options, the cookies of a process-wide store, the
 * headers and the method, then drives the easy handle through its own multi handle in a polling
 * loop, so InternetCancel can wake and stop it from another thread. Impl buffers the body and the
 * last answer's raw header block; Read hands out the body in pieces, and Outcome reports the
 * status with a NetFault derived from the libcurl result. InternetSetCookie turns a cookie string
 * into a Netscape-format line for the store.
 */
#include "platform/net/internet.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/net/curl_handles.h"

// Shared through a shared_ptr by every copy of an InternetCancel and by the Send using it. The
// mutex guards both fields, and active is non-null only while a Send loop runs.
struct internet_detail::CancelState {
    std::mutex mutex;
    bool cancelled = false;
    CURLM* active = nullptr;  // the multi handle of the transfer under way
};

namespace {

constexpr std::size_t kRawHeaderCap = 1024 * 1024;
// This bounds how long the loop waits between checks of the cancel flag when no wakeup arrives.
constexpr int kPollMs = 100;

// The process-wide cookie store: one Netscape-format line per (host, path, name). Each transfer
// that takes cookies gets the lines in a private cookie engine, which matches them to its URL;
// what the transfer's engine learns dies with it, so only the worker's explicit stores count.
class CookieStore {
public:
    // A later line for the same host, path and name replaces the earlier one.
    void Put(const std::string& host, const std::string& path, const std::string& name,
             std::string line) {
        std::lock_guard lock(m_mutex);
        m_lines[{host, path, name}] = std::move(line);
    }
    // Returns a copy in key order, so the lock is not held while a transfer loads them.
    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> lines;
        for (const auto& [key, line] : m_lines) lines.push_back(line);
        return lines;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::tuple<std::string, std::string, std::string>, std::string> m_lines;
};

CookieStore& Cookies() {
    static CookieStore store;
    return store;
}

// Only spaces and tabs are trimmed: "  a b \t" becomes "a b", and a blank string becomes empty.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Splits on CR or LF and drops empty lines, so "A: 1\r\nB: 2\r\n" gives "A: 1" and "B: 2", each
// left untrimmed.
std::vector<std::string> HeaderLines(const Text& headers) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : headers) {
        if (c == '\r' || c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The status is the last response code libcurl saw, and overCap comes from OnBody.
NetFault FaultOf(CURLcode code, CURL* easy, bool overCap, long status) {
    switch (code) {
        case CURLE_OK:
            return NetFault::None;
        // The redirect answer left behind is not the page asked for.
        case CURLE_TOO_MANY_REDIRECTS:
            return NetFault::TooManyRedirects;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return NetFault::NameNotFound;
        case CURLE_COULDNT_CONNECT: {
            long error = 0;
            // The socket error tells a refused connection apart from an unreachable or timed-out
            // one.
            curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
            return error == ECONNREFUSED ? NetFault::Refused : NetFault::ConnectFailed;
        }
        case CURLE_WRITE_ERROR:
            // A header block over its cap also aborts with a write error, but overCap stays false
            // there, so it reads as BrokenOff.
            return overCap ? NetFault::OverCap : NetFault::BrokenOff;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_URL_MALFORMAT:
            // Status 0 means no answer had arrived, so the exchange never got going; after an
            // answer, such as a time-out in the middle of the body, it counts as broken off.
            return status == 0 ? NetFault::ConnectFailed : NetFault::BrokenOff;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // Only a redirect can name a scheme here: the request's own is http or https.
            if (status >= 300 && status < 400) return NetFault::RedirectRefused;
            return NetFault::BrokenOff;
        default:
            return NetFault::BrokenOff;
    }
}

}  // namespace

InternetCancel::InternetCancel() : m_state(std::make_shared<internet_detail::CancelState>()) {}

void InternetCancel::Cancel() const {
    std::lock_guard lock(m_state->mutex);
    m_state->cancelled = true;
    // Holding the mutex keeps Send from clearing active and destroying the multi handle between
    // the check and the wakeup, which ends curl_multi_poll at once instead of after up to 100 ms.
    if (m_state->active) curl_multi_wakeup(m_state->active);
}

bool InternetCancel::Cancelled() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

std::unique_ptr<InternetSession> InternetSession::Open(const Text& agent, const Text& proxy) {
    // The only failure is a failed global init; the agent and proxy are not checked.
    if (!curl::EnsureGlobalInit()) return nullptr;
    std::unique_ptr<InternetSession> session(new InternetSession);
    session->m_agent = agent;
    if (!proxy.empty()) {
        // "http=host:port": the only form the worker gives; the proxy serves plain HTTP.
        session->m_httpProxy =
            CompareText(GetLeftText(proxy, 5), "http=", true) == 0 ? proxy.substr(5) : proxy;
    }
    return session;
}

std::unique_ptr<InternetConnection> InternetConnection::Connect(const InternetSession& session,
                                                                const Text& host, int port) {
    // The host is not checked further. The connection keeps a pointer to the session, which must
    // outlive it until requests are opened.
    if (host.empty() || port <= 0 || port > 65535) return nullptr;
    std::unique_ptr<InternetConnection> connection(new InternetConnection);
    connection->m_session = &session;
    connection->m_host = host;
    connection->m_port = port;
    return connection;
}

struct HttpRequest::Impl {
    curl::CommonOptions options;  // before the easy handle: it holds what the handle points at
    curl::EasyHandle easy;
    curl::SlistHandle headerList;
    Text url;
    Text method;
    std::uint32_t flags = 0;
    Text agent;
    Text httpProxy;
    // POSTFIELDS keeps only a pointer, so the bytes are held here until the transfer ends.
    Bytes postData;

    Bytes body;
    // Read's cursor into body.
    std::size_t readAt = 0;
    Text rawHeaders;
    bool overCap = false;
    NetOutcome outcome;

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* impl = static_cast<Impl*>(self);
        const std::size_t n = size * count;
        // overCap lets FaultOf tell the cap apart from other write errors.
        if (impl->body.size() + n > kInternetBodyCap) {
            impl->overCap = true;
            return 0;
        }
        impl->body.insert(impl->body.end(), data, data + n);
        return n;
    }

    // Keeps the last answer's head only: each status line (an interim answer, a redirect)
    // starts the block again.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto* impl = static_cast<Impl*>(self);
        const std::size_t n = size * count;
        const curl::AnswerLine line = curl::ReadAnswerLine(data, n);
        if (line.startsAnswer) impl->rawHeaders.clear();
        // The blank line that ends a header block is not stored.
        if (line.text.empty()) return n;
        // The 2 is for the CR LF appended to each line; crossing 1 MiB aborts the transfer.
        if (impl->rawHeaders.size() + line.text.size() + 2 > kRawHeaderCap) return 0;
        impl->rawHeaders += line.text + "\r\n";
        return n;
    }
};

HttpRequest::HttpRequest(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpRequest::Open(const InternetConnection& connection,
                                               const Text& method, const Text& path, const Text&,
                                               std::uint32_t flags) {
    auto impl = std::make_unique<Impl>();
    impl->easy = curl::NewEasy();
    if (!impl->easy) return nullptr;
    const bool secure = flags & kInternetFlagSecure;
    impl->url = (secure ? "https://" : "http://") + connection.host() + ":" +
                std::to_string(connection.port()) + (path.empty() ? "/" : path);
    impl->method = method;
    impl->flags = flags;
    impl->agent = connection.session().agent();
    // Only plain HTTP requests use the proxy; secure ones connect directly.
    impl->httpProxy = secure ? Text() : connection.session().httpProxy();
    return std::unique_ptr<HttpRequest>(new HttpRequest(std::move(impl)));
}

bool HttpRequest::Send(const Text& headers, const Bytes& body, const InternetCancel& cancel) {
    Impl& m = *m_impl;
    CURL* easy = m.easy.get();
    // Starting from ApplyTo's result means a failure there skips every later setopt and is
    // reported below.
    curl::OptionSetter set(easy, m.options.ApplyTo(easy));
    set(CURLOPT_URL, m.url.c_str());
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_USERAGENT, m.agent.c_str());
    const bool follow = !(m.flags & kInternetFlagNoAutoRedirect);
    set(CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, static_cast<long>(kInternetMaxRedirects));
    // Never from TLS down to plain HTTP.
    if (m.flags & kInternetFlagSecure) set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_NOPROXY, "");
    if (!m.httpProxy.empty()) set(CURLOPT_PROXY, ("http://" + m.httpProxy).c_str());

    // An empty COOKIEFILE turns on the cookie engine without reading a file, and each stored line
    // is then loaded into it. The store is read at each Send, so cookies set later reach later
    // sends.
    if (!(m.flags & kInternetFlagNoCookies)) {
        set(CURLOPT_COOKIEFILE, "");
        for (const std::string& line : Cookies().Lines()) set(CURLOPT_COOKIELIST, line.c_str());
    }

    for (const std::string& line : HeaderLines(headers))
        if (!curl::AppendHeader(m.headerList, line)) set.Fail(CURLE_OUT_OF_MEMORY);
    // libcurl adds nothing of its own but Host and, when the text has none, User-Agent.
    const bool post = m.method == "POST";
    if (!curl::SuppressUnlessSet(m.headerList, {"Accept", "Expect"}) ||
        (post && !curl::SuppressUnlessSet(m.headerList, {"Content-Type", "Content-Length"})))
        set.Fail(CURLE_OUT_OF_MEMORY);
    set(CURLOPT_HTTPHEADER, m.headerList.get());

    if (post) {
        // The size is set explicitly so binary data with zero bytes goes out whole. A body passed
        // with any other method is not sent.
        m.postData = body;
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m.postData.size()));
        set(CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(m.postData.data()));
    } else if (m.method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
    } else {
        set(CURLOPT_CUSTOMREQUEST, m.method.c_str());
    }
    set(CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&m));
    set(CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&m));
    // A setup failure reads as ConnectFailed with status 0, and nothing is sent.
    if (set.result() != CURLE_OK) {
        m.outcome = NetOutcome{0, NetFault::ConnectFailed};
        return false;
    }

    // A new multi handle is used for each Send. The easy handle is removed after the loop, and the
    // multi handle is destroyed on return.
    curl::MultiHandle multi = curl::NewMulti();
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        m.outcome = NetOutcome{0, NetFault::ConnectFailed};
        return false;
    }
    internet_detail::CancelState& state = cancel.state();
    bool cancelled = false;
    {
        // Reading the flag and publishing the handle under one lock means a Cancel before this
        // point stops the loop from starting, and one after it finds the handle to wake.
        std::lock_guard lock(state.mutex);
        cancelled = state.cancelled;
        if (!cancelled) state.active = multi.get();
    }
    CURLcode result = CURLE_OK;
    bool finished = false;
    while (!cancelled && !finished) {
        int running = 0;
        // A multi error maps to CURLE_RECV_ERROR, which FaultOf reports as BrokenOff.
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        int left = 0;
        // All messages are drained; with one easy handle, a DONE message carries its result.
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                finished = true;
            }
        }
        // Waits up to kPollMs, or until socket activity or a wakeup from Cancel.
        if (!finished) curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
        std::lock_guard lock(state.mutex);
        cancelled = state.cancelled;
    }
    {
        std::lock_guard lock(state.mutex);
        // Cleared before the handle is removed and destroyed, so Cancel never wakes a destroyed
        // multi handle.
        state.active = nullptr;
    }
    curl_multi_remove_handle(multi.get(), easy);

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    m.outcome.status = static_cast<int>(status);
    // A cancel seen in the pass where the transfer finished still reports Cancelled.
    m.outcome.fault = cancelled ? NetFault::Cancelled : FaultOf(result, easy, m.overCap, status);
    // True whenever any answer came, even with a fault: a 200 whose body crossed the cap returns
    // true with OverCap.
    return status != 0;
}

int HttpRequest::Read(std::uint8_t* buffer, int size) {
    Impl& m = *m_impl;
    // A 10-byte body read with size 4 gives 4, 4, 2 and then 0.
    if (size <= 0 || m.readAt >= m.body.size()) return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(size), m.body.size() - m.readAt);
    std::memcpy(buffer, m.body.data() + m.readAt, n);
    m.readAt += n;
    return static_cast<int>(n);
}

Text HttpRequest::RawHeaders() const { return m_impl->rawHeaders; }

NetOutcome HttpRequest::Outcome() const { return m_impl->outcome; }

bool InternetSetCookie(const Text& url, const Text& name, const Text& data) {
    std::string host;
    // Only an http or https URL yields a host; any other scheme leaves it empty, and the call
    // returns false.
    for (const char* scheme : {"http://", "https://"})
        if (CompareText(GetLeftText(url, GetTextLength(scheme)), scheme, true) == 0)
            host = url.substr(std::strlen(scheme));
    host = ToLowerText(host.substr(0, host.find_first_of("/:?#")));
    const std::string cookieName = Trim(name);
    if (host.empty() || cookieName.empty()) return false;
    // A tab or line break would split the stored line.
    for (const std::string* part : {&cookieName, &data})
        if (part->find_first_of("\t\r\n") != std::string::npos) return false;

    // The value is the trimmed text before the first ';'; with no ';' the whole data is the value
    // and the loop below does not run.
    const auto semicolon = data.find(';');
    const std::string value = Trim(data.substr(0, semicolon));
    std::string path = "/";
    bool secure = false;
    long long expires = 0;  // a session cookie
    std::size_t at = semicolon;
    // Each pass takes the text between this ';' and the next. For "a=1; Path=/x; Secure;
    // Max-Age=60" the passes see "Path=/x", "Secure" and "Max-Age=60".
    while (at != std::string::npos) {
        const auto next = data.find(';', at + 1);
        const std::string attribute = Trim(data.substr(at + 1, next - at - 1));
        at = next;
        const auto equals = attribute.find('=');
        const std::string key = ToLowerText(Trim(attribute.substr(0, equals)));
        const std::string text =
            equals == std::string::npos ? "" : Trim(attribute.substr(equals + 1));
        // A path that does not start with '/' is ignored and the default "/" stays.
        if (key == "path" && !text.empty() && text[0] == '/') path = text;
        if (key == "secure") secure = true;
        if (key == "expires") {
            const time_t when = curl_getdate(text.c_str(), nullptr);
            // curl_getdate gives -1 for text it cannot parse, which leaves the previous expiry.
            // Expires and Max-Age are applied in order, so the later one wins.
            if (when > 0) expires = when;
        }
        if (key == "max-age") {
            // Gone at once: the store keeps it as long expired, which drops it.
            const long long seconds = std::atoll(text.c_str());
            // Max-Age=60 at time T gives T+60, and Max-Age=0 gives 1.
            expires = seconds <= 0 ? 1 : static_cast<long long>(time(nullptr)) + seconds;
        }
    }
    // Host only (no subdomains), as a cookie set without a domain is.
    const std::string line = host + "\tFALSE\t" + path + "\t" + (secure ? "TRUE" : "FALSE") + "\t" +
                             std::to_string(expires) + "\t" + cookieName + "\t" + value;
    // The fields are domain, subdomain flag, path, secure flag, expiry (0 for a session cookie),
    // name and value. A cookie with the same host, path and name is replaced.
    Cookies().Put(host, path, cookieName, line);
    return true;
}

// Sends after this carry no stored cookies.
void ClearInternetCookies() { Cookies().Clear(); }
