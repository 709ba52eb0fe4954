#pragma once
// One HTTP request on the page fetch's worker thread. The fetch and its worker share one
// request record: the fetch fills it before the worker starts, the worker reads it once at its
// start and writes its answer back once at its end, and the fetch reads the answer only after
// the worker has ended.

#include <array>
#include <atomic>

#include "platform/net/internet.h"
#include "platform/text/text.h"

// Slots: 0 URL / body, 1 method / cookies the answer set, 2 proxy, 3 extra header text,
// 4 POST data, 5 cookie text / raw response headers, 6 "真" when redirects are allowed.
struct RequestRecord {
    std::array<Bytes, 7> slots;
    NetOutcome outcome;     // the worker's: how the transfer ended
    InternetCancel cancel;  // the fetch's: ends the transfer early
    std::atomic<bool> done{false};
};

// Touches nothing but the record and the transport; a throw inside gives an empty body.
void HttpRequestWorker(RequestRecord& record);
