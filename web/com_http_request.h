#pragma once
// The synchronous request path: one request through a request object on the calling thread,
// which handles no events until the answer is in or the time-outs have passed.
//
// In/out and out parameters are the caller's variables, passed by pointer; a null pointer is an
// omitted parameter, whose results are lost.

#include "platform/text/text.h"

// "\r\nAccept: */*\r\n…Content-Type: application/x-www-form-urlencoded": the default header
// text follows "Referer: " + url with this block.
extern const Text kDefaultRequestHeaderBlock;

// Sends one request and returns the answer's body; empty when no request object could be made
// (then no parameter is touched) or when the exchange failed.
// - method: upper-cased in place; empty becomes "GET".
// - cookies: sent as the Cookie header when not empty; on return merged with those received.
// - receivedCookies: the name=value pairs of the answer's Set-Cookie lines, "; "-joined.
// - headers: CR LF separated request lines; empty becomes the default header text in place.
// - location: the value of the answer's Location header; kept as given when it has none.
// - timeoutSeconds: 1 keeps the object's own time-outs; below 1 means 15 s; otherwise the
//   seconds for each of the four phases.
// - responseHeaders: the answer's header lines joined by CR LF.
// - bodyBytes: sent instead of bodyText when not empty.
// - status: the answer's status code, 0 without an answer; an error page is a body like any other.
Bytes ComHttpRequest(const Text& url, Text* method = nullptr, const Text& bodyText = {},
                     Text* cookies = nullptr, Text* receivedCookies = nullptr,
                     Text* headers = nullptr, Text* location = nullptr, bool noRedirect = false,
                     int timeoutSeconds = 0, Text* responseHeaders = nullptr,
                     const Bytes& bodyBytes = {}, int* status = nullptr);

// The same, with the body taken as a text (no code-page conversion).
Text ComHttpRequestText(const Text& url, Text* method = nullptr, const Text& bodyText = {},
                        Text* cookies = nullptr, Text* receivedCookies = nullptr,
                        Text* headers = nullptr, Text* location = nullptr, bool noRedirect = false,
                        int timeoutSeconds = 0, Text* responseHeaders = nullptr,
                        const Bytes& bodyBytes = {}, int* status = nullptr);
