#pragma once
// A synchronous HTTP request object: set it up, Send blocks the calling thread (handling no
// events) until the answer is in, has failed or has run out of time, then read the answer.
//
// HTTP/1.1 over http or https only, redirects too (at most 10); a direct connection; TLS
// verified; no cookie engine. Only the headers set go out, plus Host and the body's length.
// A failed exchange (refused, reset, closed early, out of time, over a cap, a bad URL or method,
// TLS) leaves the body and the header text empty.

#include <functional>
#include <memory>

#include "platform/text/text.h"

class HttpRequestObject {
public:
    virtual ~HttpRequestObject() = default;

    // Milliseconds; 0 or less: no limit for that phase. Resolving plus connecting bound the
    // connection; sending and receiving fail when nothing moves for their time (body bytes or a
    // whole header line); the whole exchange ends at the sum of the four. Without a call: 60 s to
    // connect, 30 s to send, 30 s to receive, no limit on resolving.
    virtual void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) = 0;
    // Always synchronous; async is ignored.
    virtual void Open(const Text& method, const Text& url, bool async = false) = 0;
    // Option 6 (follow redirects) is the only one that counts; 0 stops redirects.
    virtual void SetOption(int index, int value) = 0;
    // The line goes out as name + ":" + value, value untrimmed (one of blanks only goes out empty).
    // A name that is not an HTTP token, or a name or value holding CR, LF or a zero byte, is not
    // sent.
    virtual void SetRequestHeader(const Text& name, const Text& value) = 0;
    virtual void Send(const Text& body = {}) = 0;
    virtual void Send(const Bytes& body) = 0;

    // The final answer's body, at most 8 MiB (more fails the exchange).
    virtual Bytes ResponseBody() const = 0;
    // The final answer's header lines without its status line, joined by CR LF; at most 64 KiB.
    virtual Text GetAllResponseHeaders() const = 0;
    // The final status code; 0 when nothing came.
    virtual int Status() const = 0;
};

// The request object over the program's HTTP transport; null when the transport gives no
// handle, or when a test has said so.
std::unique_ptr<HttpRequestObject> CreateHttpRequestObject();

// For tests: what CreateHttpRequestObject gives instead (null: no object), for example a
// recorder around CreateTransportRequestObject. An empty factory restores the transport.
void SetHttpRequestObjectFactory(std::function<std::unique_ptr<HttpRequestObject>()> factory);
std::unique_ptr<HttpRequestObject> CreateTransportRequestObject();
