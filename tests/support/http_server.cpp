#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace test_http {

namespace {

// No poll waits longer than this, so a stop is noticed within 100 ms even if the wake byte is
// missed.
constexpr int kSliceMs = 100;

const char* ReasonFor(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Compares names as ASCII without regard to case. The cast to unsigned char keeps tolower defined
// for bytes above 127.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool HasHeader(const HeaderLines& headers, const std::string& name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return SameName(h.first, name); });
}

// Writes the status line and the given headers. It adds Content-Length with announcedLength unless
// the reply sets Content-Length or Transfer-Encoding, and adds Connection: close unless the reply
// sets Connection. For example, Page("hi", 404) gives a 404 Not Found status line, Content-Length:
// 2, Connection: close and a blank line.
std::string Head(const Reply& reply, std::size_t announcedLength) {
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    if (!HasHeader(reply.headers, "Content-Length") &&
        !HasHeader(reply.headers, "Transfer-Encoding"))
        head += "Content-Length: " + std::to_string(announcedLength) + "\r\n";
    if (!HasHeader(reply.headers, "Connection")) head += "Connection: close\r\n";
    return head + "\r\n";
}

// Only spaces and tabs are trimmed. A value made only of blanks becomes empty.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The request line is split at its first two spaces, and the path is the target before any '?'.
// Each header line up to the blank one is split at its first colon: lines without a colon are
// skipped, and only the value is trimmed. The caller passes the head through the CRLF of its last
// header, so the loop stops once lineEnd + 2 reaches the end.
void ParseHead(const std::string& head, Request& request) {
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto space1 = requestLine.find(' ');
    const auto space2 = requestLine.find(' ', space1 == std::string::npos ? 0 : space1 + 1);
    request.method = requestLine.substr(0, space1);
    if (space1 != std::string::npos)
        request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    request.path = request.target.substr(0, request.target.find('?'));
    while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd - start);
        if (line.empty()) break;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
}

}  // namespace

Reply Reply::Page(std::string body, int status, HeaderLines headers) {
    Reply r;
    r.status = status;
    r.reason = ReasonFor(status);
    r.headers = std::move(headers);
    r.body = std::move(body);
    return r;
}

Reply Reply::Redirect(std::string location, int status) {
    // A redirect's body is just "moved"; the target travels in the Location header.
    return Page("moved", status, {{"Location", std::move(location)}});
}

// A stall reply carries no status or body. Perform only holds the connection open.
Reply Reply::Stall() {
    Reply r;
    r.kind = Kind::Stall;
    return r;
}

Reply Reply::Trickle(std::string body, Milliseconds interval) {
    Reply r = Page(std::move(body));
    r.kind = Kind::Trickle;
    r.trickleInterval = interval;
    return r;
}

// The head goes out at once, and only the body's bytes are spaced by the interval.
Reply Reply::TrickleBody(std::string body, Milliseconds interval) {
    Reply r = Trickle(std::move(body), interval);
    r.trickleBodyOnly = true;
    return r;
}

Reply Reply::EndlessHeaders() {
    Reply r;
    r.kind = Kind::EndlessHeaders;
    return r;
}

Reply Reply::Huge(std::size_t bytes) {
    Reply r;
    r.kind = Kind::Huge;
    r.hugeBytes = bytes;
    return r;
}

// The head announces the full body, but only cutAfter bytes of it are sent before a normal close.
Reply Reply::CloseMidBody(std::string body, std::size_t cutAfter) {
    Reply r = Page(std::move(body));
    r.kind = Kind::CloseMidBody;
    r.cutAfter = cutAfter;
    return r;
}

// Same as CloseMidBody, except the close is made a reset. With cutAfter 0, nothing at all is sent
// first.
Reply Reply::Reset(std::size_t cutAfter, std::string body) {
    Reply r = Page(std::move(body));
    r.kind = Kind::Reset;
    r.cutAfter = cutAfter;
    return r;
}

Reply Reply::Garbage(std::string raw) {
    Reply r;
    r.kind = Kind::Garbage;
    r.raw = std::move(raw);
    return r;
}

// Returns a copy that Perform holds back for the given wait before acting.
Reply Reply::After(Milliseconds wait) const {
    Reply r = *this;
    r.delay = wait;
    return r;
}

std::string Reply::Wire() const { return Head(*this, body.size()) + body; }

// The first header matching without regard to case wins. A missing header gives an empty text, the
// same as an empty value.
std::string Request::Header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (SameName(n, name)) return v;
    return {};
}

// Splits the raw head, up to the blank line, at each CRLF. For "A\r\nB" this gives "A" and "B". An
// empty head still gives one empty line, because the loop runs while at is at most the size.
std::vector<std::string> Request::HeadLines() const {
    std::vector<std::string> lines;
    const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
    std::size_t at = 0;
    while (at <= head.size()) {
        const std::size_t end = std::min(head.find("\r\n", at), head.size());
        lines.push_back(head.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

HttpServer::~HttpServer() { Stop(); }

// Returns at once if already listening. The wake pipe is non-blocking so Stop's write never
// blocks. Every failure path calls Stop to close whatever was opened so far.
bool HttpServer::Start() {
    if (m_listen >= 0) return true;
    m_stopping = false;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];

    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen < 0) {
        Stop();
        return false;
    }
    const int on = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads it back into m_port.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listen, 64) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Stop();
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void HttpServer::Stop() {
    // The wake byte is never read, so the pipe stays readable and every later poll in every thread
    // returns at once. The acceptor is joined first so no new connection threads appear. The list
    // is swapped out under the lock and joined outside it, because Serve takes the lock to
    // decrement m_open. Descriptors are reset to -1, so a second Stop, as from the destructor,
    // closes nothing twice.
    m_stopping = true;
    if (m_wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto written = write(m_wakeWrite, &byte, 1);
    }
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (auto& t : connections) t.join();
    for (int* fd : {&m_listen, &m_wakeRead, &m_wakeWrite}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

std::string HttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Each queued reply answers exactly one request, in order, ahead of the handler and the canned
// replies.
void HttpServer::Queue(Reply reply) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(reply));
}

// The reply stays in place for every matching request. The key may be a full target with its query
// or a bare path, and a later call with the same key replaces it.
void HttpServer::Answer(const std::string& targetOrPath, Reply reply) {
    std::lock_guard lock(m_mutex);
    m_byTarget[targetOrPath] = std::move(reply);
}

// Once set, the handler answers whenever the queue is empty, and the canned replies and default
// are no longer used.
void HttpServer::SetHandler(std::function<Reply(const Request&)> handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void HttpServer::SetDefault(Reply reply) {
    std::lock_guard lock(m_mutex);
    m_default = std::move(reply);
}

std::vector<Request> HttpServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t HttpServer::RequestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

// Returns false if fewer than count requests are recorded before the timeout.
bool HttpServer::WaitForRequests(std::size_t count, Milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

int HttpServer::OpenConnections() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

bool HttpServer::WaitForNoConnection(Milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_open == 0; });
}

void HttpServer::AcceptLoop() {
    // A poll timeout or error just loops to re-check the stop flag. The connection is counted
    // under the same lock that stores its thread, so a waiter cannot see zero while it is being
    // started.
    while (!Stopping()) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (poll(fds, 2, kSliceMs) <= 0) continue;
        if (fds[1].revents != 0) break;
        const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) continue;
        std::lock_guard lock(m_mutex);
        ++m_open;
        m_connections.emplace_back([this, client] { Serve(client); });
    }
}

// The reply is taken before the request is recorded, so a test that waits for this request and
// then changes the replies cannot affect it. A request that fails to read but sent bytes is
// recorded without a reply. The open count drops only after close, and the notify tells waiters.
void HttpServer::Serve(int client) {
    Request request;
    if (ReadRequest(client, request)) {
        const Reply reply = PickReply(request);
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        m_changed.notify_all();
        Perform(client, reply);
    } else if (!request.raw.empty()) {
        // Not HTTP (a TLS hello, say): kept as it came, then dropped.
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        m_changed.notify_all();
    }
    close(client);
    {
        std::lock_guard lock(m_mutex);
        --m_open;
    }
    m_changed.notify_all();
}

// Bytes accumulate until the blank line, and then the head is parsed. Content-Length is read as
// its leading digits, so a missing header means 0. For example, a blank line at offset 40 with
// length 5 makes wanted 49. False means the peer closed, recv failed, or the server stopped, all
// before the request was complete.
bool HttpServer::ReadRequest(int client, Request& request) {
    std::string& raw = request.raw;
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = std::string::npos;
    char buffer[16384];
    while (!Stopping()) {
        if (headEnd == std::string::npos) {
            // No HTTP method starts with anything but a capital letter, so any other first byte
            // marks the data as not HTTP.
            if (!raw.empty() && !std::isupper(static_cast<unsigned char>(raw[0]))) {
                // Give the rest of a non-HTTP greeting a moment to arrive, then keep what came.
                Pause(client, Milliseconds(kSliceMs));
                return false;
            }
            headEnd = raw.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                ParseHead(raw.substr(0, headEnd + 2), request);
                const std::string length = request.Header("Content-Length");
                std::size_t bodyLength = 0;
                for (char c : length) {
                    if (!std::isdigit(static_cast<unsigned char>(c))) break;
                    bodyLength = bodyLength * 10 + static_cast<std::size_t>(c - '0');
                }
                wanted = headEnd + 4 + bodyLength;
            }
        }
        if (headEnd != std::string::npos && raw.size() >= wanted) {
            request.body = raw.substr(headEnd + 4, wanted - headEnd - 4);
            return true;
        }
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (poll(fds, 2, kSliceMs) <= 0) continue;
        if (fds[1].revents != 0) return false;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n == 0) return false;
        if (n < 0) {
            // The socket is non-blocking, so EAGAIN only means no data yet.
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        raw.append(buffer, static_cast<std::size_t>(n));
    }
    return false;
}

// The handler is copied under the lock and called outside it, so it may itself call methods of the
// server that lock.
Reply HttpServer::PickReply(const Request& request) {
    std::function<Reply(const Request&)> handler;
    {
        std::lock_guard lock(m_mutex);
        if (!m_queue.empty()) {
            Reply reply = std::move(m_queue.front());
            m_queue.erase(m_queue.begin());
            return reply;
        }
        handler = m_handler;
        if (!handler) {
            if (auto it = m_byTarget.find(request.target); it != m_byTarget.end())
                return it->second;
            if (auto it = m_byTarget.find(request.path); it != m_byTarget.end()) return it->second;
            return m_default;
        }
    }
    return handler(request);
}

// Waits for ms while reading and discarding whatever the client sends; reading the data stops a
// readable socket from making poll return at once again and again. Returns true only if the full
// time passes. It returns false on stop, wake byte, error, hang-up or the peer closing.
bool HttpServer::Pause(int client, Milliseconds ms) {
    const auto end = std::chrono::steady_clock::now() + ms;
    char scratch[4096];
    while (!Stopping()) {
        const auto left =
            std::chrono::duration_cast<Milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        const int ready =
            poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), kSliceMs)));
        if (ready <= 0) continue;
        if (fds[1].revents != 0) return false;
        if (fds[0].revents & (POLLERR | POLLHUP)) return false;
        const ssize_t n = recv(client, scratch, sizeof scratch, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
    }
    return false;
}

// MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE. When the
// buffer is full, it waits up to one slice for room. Returns true only if every byte went out.
bool HttpServer::SendAll(int client, const char* data, std::size_t size) {
    while (size > 0 && !Stopping()) {
        const ssize_t n = send(client, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd fds[2] = {{client, POLLOUT, 0}, {m_wakeRead, POLLIN, 0}};
        poll(fds, 2, kSliceMs);
        if (fds[1].revents != 0) return false;
        if (fds[0].revents & (POLLERR | POLLHUP)) return false;
    }
    return size == 0;
}

void HttpServer::Perform(int client, const Reply& reply) {
    // If the client closes or the server stops during the delay, nothing is sent.
    if (reply.delay.count() > 0 && !Pause(client, reply.delay)) return;
    switch (reply.kind) {
        case Reply::Kind::Page: {
            const std::string wire = reply.Wire();
            if (SendAll(client, wire.data(), wire.size())) {
                // The write side is shut to mark the end, and the pause ends early once the client
                // closes.
                shutdown(client, SHUT_WR);
                // Let the client read to the end before the socket goes.
                Pause(client, Milliseconds(1000));
            }
            return;
        }
        case Reply::Kind::Stall:
            // Holds the connection, one slice at a time, until the client closes or the server
            // stops.
            while (Pause(client, Milliseconds(kSliceMs))) {
            }
            return;
        case Reply::Kind::Trickle: {
            std::string wire = reply.Wire();
            if (reply.trickleBodyOnly) {
                // The head's length is the wire length minus the body's.
                const std::size_t head = wire.size() - reply.body.size();
                if (!SendAll(client, wire.data(), head)) return;
                wire.erase(0, head);
            }
            for (char byte : wire) {
                if (!SendAll(client, &byte, 1) || !Pause(client, reply.trickleInterval)) return;
            }
            return;
        }
        case Reply::Kind::EndlessHeaders: {
            const std::string status = "HTTP/1.1 200 OK\r\n";
            if (!SendAll(client, status.data(), status.size())) return;
            // Each filler line is 1012 bytes, and no blank line ever follows, so the head never
            // ends until sending fails or the server stops.
            const std::string filler = "X-Filler: " + std::string(1000, 'h') + "\r\n";
            while (SendAll(client, filler.data(), filler.size())) {
            }
            return;
        }
        case Reply::Kind::Huge: {
            // The head announces hugeBytes, and the body is sent in 64 KiB chunks of 'x'. For
            // example, 150000 bytes go as 65536, 65536 and 18928.
            const std::string head = Head(reply, reply.hugeBytes);
            if (!SendAll(client, head.data(), head.size())) return;
            const std::string chunk(64 * 1024, 'x');
            std::size_t left = reply.hugeBytes;
            while (left > 0) {
                const std::size_t n = std::min(left, chunk.size());
                if (!SendAll(client, chunk.data(), n)) return;
                left -= n;
            }
            return;
        }
        case Reply::Kind::CloseMidBody:
        case Reply::Kind::Reset: {
            // CloseMidBody always sends the head and cut body, while Reset sends them only when
            // cutAfter is above 0. For example, a 10-byte body cut after 4 announces 10 and sends
            // 4.
            if (reply.kind == Reply::Kind::CloseMidBody || reply.cutAfter > 0) {
                const std::string wire =
                    Head(reply, reply.body.size()) +
                    reply.body.substr(0, std::min(reply.cutAfter, reply.body.size()));
                if (!SendAll(client, wire.data(), wire.size())) return;
                // Let the bytes reach the client before the cut.
                Pause(client, Milliseconds(50));
            }
            if (reply.kind == Reply::Kind::Reset) {
                // Lingering on with a zero timeout makes the close in Serve send a reset instead
                // of a normal end.
                const linger hard{1, 0};
                setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            }
            return;
        }
        case Reply::Kind::Garbage:
            // The raw bytes go out as given, with no head added.
            SendAll(client, reply.raw.data(), reply.raw.size());
            shutdown(client, SHUT_WR);
            Pause(client, Milliseconds(1000));
            return;
    }
}

namespace {

// Binds a loopback port without listening, so connections to it are refused. Keeping it bound
// stops another socket from taking that port. Copying is deleted so the descriptor is closed only
// once; the port stays 0 if socket or bind fails.
class UnlistenedPort {
public:
    UnlistenedPort() {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~UnlistenedPort() {
        if (m_fd >= 0) close(m_fd);
    }
    UnlistenedPort(const UnlistenedPort&) = delete;
    UnlistenedPort& operator=(const UnlistenedPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace

int RefusedPort() {
    // The static is made on the first call, once even if several threads call at the same time,
    // and holds its port until the process exits.
    static const UnlistenedPort port;
    return port.Port();
}

}  // namespace test_http
