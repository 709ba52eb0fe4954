#pragma once
// A loopback HTTP server for the transport tests: 127.0.0.1 on a port the kernel picks, served
// from its own threads so that a client blocking the test's thread still gets its answers. It
// records every request as received and answers each by a script: a canned page, or one of the
// ways a server misbehaves (stall, trickle, endless headers, a huge body, a close or a reset
// mid-answer, garbage). Every wait polls at most 100 ms, so Stop is prompt even mid-stall.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_http {

using Milliseconds = std::chrono::milliseconds;
using HeaderLines = std::vector<std::pair<std::string, std::string>>;

// How the server answers one request.
struct Reply {
    enum class Kind {
        Page,            // status line, headers, body
        Stall,           // reads the request, never answers
        Trickle,         // the page's bytes, one every trickleInterval (the head at once when
                         // trickleBodyOnly)
        EndlessHeaders,  // a status line, then header lines until the client gives up
        Huge,            // headers announcing hugeBytes, then that many bytes as fast as taken
        CloseMidBody,    // headers announcing the whole body, cutAfter bytes of it, then a close
        Reset,           // cutAfter bytes of the page (0: none), then a reset (SO_LINGER 0)
        Garbage,         // the raw bytes, then a close
    };

    Kind kind = Kind::Page;
    int status = 200;
    std::string reason = "OK";
    HeaderLines headers;  // sent in order; Content-Length and Connection: close are added
                          // unless given
    std::string body;
    std::string raw;        // Garbage: the bytes sent
    Milliseconds delay{0};  // a wait before any answer
    Milliseconds trickleInterval{1000};
    bool trickleBodyOnly = false;
    std::size_t hugeBytes = 50u * 1024 * 1024;
    std::size_t cutAfter = 0;  // CloseMidBody, Reset: body bytes sent before the cut

    static Reply Page(std::string body, int status = 200, HeaderLines headers = {});
    static Reply Redirect(std::string location, int status = 302);
    static Reply Stall();
    static Reply Trickle(std::string body = "slow", Milliseconds interval = Milliseconds(1000));
    static Reply TrickleBody(std::string body, Milliseconds interval = Milliseconds(1000));
    static Reply EndlessHeaders();
    static Reply Huge(std::size_t bytes = 50u * 1024 * 1024);
    static Reply CloseMidBody(std::string body, std::size_t cutAfter);
    static Reply Reset(std::size_t cutAfter = 0, std::string body = {});
    static Reply Garbage(std::string raw = "\x01\x02not http at all\r\n\r\n\xff");

    Reply After(Milliseconds wait) const;  // the same answer after a delay
    // The bytes of a Page answer: status line, headers (with the added ones), body.
    std::string Wire() const;
};

struct Request {
    std::string raw;  // the bytes as received: head and body
    std::string method;
    std::string target;  // as in the request line, query included
    std::string path;    // the target up to '?'
    HeaderLines headers;
    std::string body;
    // The first header of that name (any case); empty when absent.
    std::string Header(const std::string& name) const;
    // The head as received, one line each, the request line first: what the client wrote,
    // where headers only has what parses.
    std::vector<std::string> HeadLines() const;
};

class HttpServer {
public:
    HttpServer() = default;
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // False when no socket could be had; starting twice is a no-op.
    bool Start();
    // Closes every socket, wakes and joins every thread (within about 100 ms).
    void Stop();

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path
    std::string Url(const std::string& path = "/") const;

    // Which answer a request gets, first match wins: the next queued reply; a handler's answer;
    // the reply for its exact target; the reply for its path; the default (a 404 page).
    void Queue(Reply reply);
    void Answer(const std::string& targetOrPath, Reply reply);
    void SetHandler(std::function<Reply(const Request&)> handler);
    void SetDefault(Reply reply);

    std::vector<Request> Requests() const;
    std::size_t RequestCount() const;
    // True once count requests have come; false after the time-out.
    bool WaitForRequests(std::size_t count, Milliseconds timeout = Milliseconds(5000)) const;
    // Connections accepted and not yet closed by either side.
    int OpenConnections() const;
    // True once no connection is open; false after the time-out.
    bool WaitForNoConnection(Milliseconds timeout = Milliseconds(5000)) const;

private:
    void AcceptLoop();
    void Serve(int client);
    bool ReadRequest(int client, Request& request);
    Reply PickReply(const Request& request);
    void Perform(int client, const Reply& reply);
    bool SendAll(int client, const char* data, std::size_t size);
    // Waits up to ms; false when stopped or the client went away.
    bool Pause(int client, Milliseconds ms);
    bool Stopping() const { return m_stopping.load(); }

    int m_listen = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::thread> m_connections;
    int m_open = 0;
    std::vector<Request> m_requests;
    std::vector<Reply> m_queue;
    std::function<Reply(const Request&)> m_handler;
    std::map<std::string, Reply> m_byTarget;
    Reply m_default = Reply::Page("not found", 404);
};

// A port on 127.0.0.1 where nothing listens: a connection is refused at once. The port stays
// bound (never listening) for the whole test program, so no other socket takes it.
int RefusedPort();

}  // namespace test_http
