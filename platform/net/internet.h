#pragma once
// The page fetch's HTTP client, shaped like the handle API the worker was written against: an
// Internet handle (agent, proxy), a connection (host, port), a request (method, path, flags)
// that is sent once and then read in chunks, and one cookie store for the whole process.
//
// Every handle owns its resources and closes them when it goes; the opening calls give nullptr
// when they cannot open. A transfer runs on the calling thread and can be cancelled from any
// other one. Header texts and bodies travel as the bytes they are, no conversion.

#include <cstdint>
#include <memory>

#include "platform/text/text.h"

// Request flags, as the worker's callers know them.
enum InternetFlag : std::uint32_t {
    kInternetFlagReload = 0x80000000,     // no cache here: nothing to do
    kInternetFlagNeedFile = 0x00000010,   // likewise
    kInternetFlagNoCookies = 0x00080000,  // the store neither sends nor takes cookies
    kInternetFlagNoAutoRedirect = 0x00200000,
    kInternetFlagSecure = 0x00800000,  // TLS
    kInternetFlagIgnoreRedirectToHttps = 0x00004000,
};

// Why a transfer gave no whole answer.
enum class NetFault {
    None,
    NameNotFound,   // the host name cannot be resolved
    Refused,        // nothing listens on the port
    ConnectFailed,  // any other failure before the request went out (TLS included)
    BrokenOff,      // the answer broke off, or was not HTTP
    OverCap,        // the body passed kInternetBodyCap
    Cancelled,
    TooManyRedirects,  // more than kInternetMaxRedirects
    RedirectRefused,   // to a scheme the transport does not speak, or from TLS down to plain

};

struct NetOutcome {
    int status = 0;  // the final answer's status; 0 without one
    NetFault fault = NetFault::None;
};

inline constexpr std::size_t kInternetBodyCap = 16u * 1024 * 1024;
inline constexpr int kInternetMaxRedirects = 10;

namespace internet_detail {
struct CancelState;
}

// Shared by the thread that runs a transfer and the threads that may cancel it. Copies share
// one state.
class InternetCancel {
public:
    InternetCancel();
    // Any thread: a running transfer ends within 100 ms, whatever it is waiting for; one not
    // yet started ends at once.
    void Cancel() const;
    bool Cancelled() const;
    internet_detail::CancelState& state() const { return *m_state; }

private:
    std::shared_ptr<internet_detail::CancelState> m_state;
};

class InternetSession {
public:
    // proxy is empty for a direct connection, or "http=host:port": a proxy for plain HTTP only.
    // The environment's proxy settings are never used.
    static std::unique_ptr<InternetSession> Open(const Text& agent, const Text& proxy);

    const Text& agent() const { return m_agent; }
    const Text& httpProxy() const { return m_httpProxy; }

private:
    InternetSession() = default;
    Text m_agent;
    Text m_httpProxy;
};

class InternetConnection {
public:
    static std::unique_ptr<InternetConnection> Connect(const InternetSession& session,
                                                       const Text& host, int port);

    const InternetSession& session() const { return *m_session; }
    const Text& host() const { return m_host; }
    int port() const { return m_port; }

private:
    InternetConnection() = default;
    const InternetSession* m_session = nullptr;
    Text m_host;
    int m_port = 0;
};

class HttpRequest {
public:
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // path is the path with its query, beginning with "/"; version is "HTTP/1.1".
    static std::unique_ptr<HttpRequest> Open(const InternetConnection& connection,
                                             const Text& method, const Text& path,
                                             const Text& version, std::uint32_t flags);

    // Sends the request and takes the whole answer. headers is header lines ending in CR LF;
    // empty lines are dropped, and only a Host line (and a User-Agent line when headers has
    // none) is added. False when no answer came; Outcome tells why.
    bool Send(const Text& headers, const Bytes& body, const InternetCancel& cancel);
    // Copies the next piece of the body, at most size bytes; 0 at its end.
    int Read(std::uint8_t* buffer, int size);
    // The final answer's status line and header lines, each ending in CR LF; empty without one.
    Text RawHeaders() const;
    NetOutcome Outcome() const;

private:
    struct Impl;
    explicit HttpRequest(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// Stores a cookie in the process-wide store for url's host only, as if url had set it with
// "Set-Cookie: name=data": data is the value and then its attributes. False when nothing was
// stored (an empty name, a host that cannot be read).
bool InternetSetCookie(const Text& url, const Text& name, const Text& data);
// Empties the process-wide store (tests start from none).
void ClearInternetCookies();
