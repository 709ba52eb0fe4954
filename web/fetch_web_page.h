#pragma once
// Fetches one URL on a worker thread while the window thread keeps handling its events.

#include <optional>

#include "platform/net/internet.h"
#include "platform/text/text.h"

// What happens to the body before it is returned.
enum BodyConversion : int {
    kKeepBody = 0,
    kUtf8ToGbk = 1,
    kBig5ToSimplifiedGbk = 2,
};

// How a fetch ended, for callers that must tell a failure from a page.
struct FetchOutcome {
    enum class End {
        Blank,         // a blank URL: nothing was sent
        NotStarted,    // the worker could not be started
        Answered,      // the worker ended; status and fault say how the transfer went
        TimedOut,      // the wait ran out; the transfer was cancelled
        WindowClosed,  // the given window closed during the wait; the transfer was cancelled
    };
    End end = End::Blank;
    int status = 0;
    NetFault fault = NetFault::None;
};

// "超时返回，…" in the program's text, the result of a wait that ran out.
extern const Text kFetchTimeoutText;

// url gets "http://" in front when it begins with neither "http://" nor "https://". method 1
// sends a POST, anything else a GET. An omitted time-out waits 60 s. The out-parameters are
// written only when the worker has ended. A window whose closing cancels the fetch may be
// named; the fetch then gives empty bytes. The worker is never left running: a time-out, a
// closed window or the program's end cancels it and waits for it.
Bytes FetchWebPage(Text& url, int method = 0, const Text& proxy = {}, const Text& extraHeaders = {},
                   const Bytes& postData = {}, const Text& cookies = {},
                   std::optional<int> timeoutSeconds = std::nullopt,
                   Text* responseHeaders = nullptr, int conversion = kKeepBody,
                   Text* receivedCookies = nullptr, bool allowRedirects = true,
                   const Text& cancelWindow = {}, FetchOutcome* outcome = nullptr);
