/*
 * Runs one HTTP request for the fetch through a session, a connection and a request handle. Run
 * reads the request from slots 0 to 6 of the record, adds default header lines, sends, and reads
 * the body. Afterwards slot 0 holds the body, slot 1 the received cookies and slot 5 the raw
 * answer headers, beside the outcome.
 */
#include "web/http_request_worker.h"

#include "platform/text/values.h"
#include "web/url_parts.h"

namespace {

const Text kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.648; .NET CLR 3.5.21022)";
// Contains also finds "Accept" inside "Accept-Language", so a header text holding only that line
// gets no default Accept line.
const Text kDefaultAccept =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";
// Its 12 characters, blank included, are what TakeCookies compares with and strips from each line.
const Text kSetCookie = "Set-Cookie: ";
constexpr int kChunk = 2048;

Text SlotText(const Bytes& slot) { return Text(slot.begin(), slot.end()); }

bool Contains(const Text& text, const Text& sought) {
    return FindInText(text, sought, 1, true) > 0;
}

// Only a URL that begins with the secure scheme goes over TLS, on the port it names or 443: a
// query that merely holds "https://" must not turn a plain request into a TLS one.
bool IsSecureUrl(const Text& url) { return GetLeftText(url, 8) == "https://"; }

int SecurePort(const Text& url) {
    const Text plain = "http://" + ReplaceSpan(url, 1, 8);
    const int slash = FindInText(plain, "/", 8);
    const Text hostPart = slash > 0 ? GetMidText(plain, 8, slash - 8) : ReplaceSpan(plain, 1, 7);
    return FindInText(hostPart, ":") > 0 ? GetUrlPort(plain) : 443;
}

Text DefaultHeaderLines(Text headers, const Text& url) {
    if (!Contains(headers, "Accept")) headers += kDefaultAccept;
    // "RefererNo" is tested first because it also contains "Referer"; the marker is removed and no
    // Referer line is added.
    if (Contains(headers, "RefererNo"))
        headers = ReplaceSubtext(headers, "RefererNo", "", 0, 1, true);
    else if (!Contains(headers, "Referer"))
        headers += "Referer: " + url + "\r\n";
    if (!Contains(headers, "Accept-Language")) headers += "Accept-Language: zh-cn\r\n";
    return headers;
}

// The cookies the answer set, each as name=value followed by ";", in the order of their lines;
// each is also put into the process-wide store for the host.
Text TakeCookies(const Text& rawHeaders, const Text& host) {
    Text list;
    if (!Contains(rawHeaders, kSetCookie)) return list;
    for (const Text& line : SplitText(rawHeaders, "\r\n")) {
        // Only a Set-Cookie header itself, not one whose name merely ends in it.
        if (CompareText(GetLeftText(line, 12), kSetCookie, true) != 0) continue;
        const Text cookie = ReplaceSpan(line, 1, 12);
        // "Set-Cookie: sid=7; path=/" adds "sid=7;" to the list and stores the name "sid" with the
        // value "7; path=/".
        list += GetTextBefore(cookie, ";") + ";";
        const int equals = FindInText(cookie, "=");
        if (equals > 0)
            InternetSetCookie("http://" + host, GetLeftText(cookie, equals - 1),
                              ReplaceSpan(cookie, 1, equals));
    }
    return list;
}

void Run(RequestRecord& record) {
    // The request as the fetch wrote it; the answer goes into the same record at the end.
    const Text url = SlotText(record.slots[0]);
    const Text method = SlotText(record.slots[1]);
    const Text proxy = SlotText(record.slots[2]);
    Text headers = SlotText(record.slots[3]);
    const Bytes postData = record.slots[4];
    const Text cookies = SlotText(record.slots[5]);
    // Any slot text other than "真", an empty one included, turns redirects off.
    const bool allowRedirects = SlotText(record.slots[6]) == "真";

    const bool secure = IsSecureUrl(url);
    const Text host = GetUrlHost(url);
    const Text path = GetUrlPath(url);

    Text agent = kDefaultAgent;
    // The value runs to the next CR LF; the User-Agent line itself stays in headers and is sent as
    // well.
    if (Contains(headers, "User-Agent:"))
        agent = TrimBlanks(GetTextBetween(headers, "User-Agent:", "\r\n"));

    auto failed = [&record](NetFault fault) {
        record.slots[0].clear();
        record.outcome = NetOutcome{0, fault};
    };

    auto session = InternetSession::Open(agent, proxy.empty() ? Text() : "http=" + proxy);
    if (!session) return failed(NetFault::ConnectFailed);
    const int port = secure ? SecurePort(url) : GetUrlPort(url);
    auto connection = InternetConnection::Connect(*session, host, port);
    if (!connection) return failed(NetFault::ConnectFailed);

    std::uint32_t flags = kInternetFlagReload | kInternetFlagNeedFile;
    // Cookie text of blanks only sets no flag here, yet it still gets a Cookie line below, which
    // tests for emptiness without trimming.
    if (!TrimBlanks(cookies).empty()) flags |= kInternetFlagNoCookies;
    if (!allowRedirects) flags |= kInternetFlagNoAutoRedirect;
    flags |= secure ? kInternetFlagSecure : kInternetFlagIgnoreRedirectToHttps;
    auto request = HttpRequest::Open(*connection, method, path, "HTTP/1.1", flags);
    if (!request) return failed(NetFault::ConnectFailed);

    headers = DefaultHeaderLines(headers, url);
    const bool post = method == "POST";
    // Content-Type and Content-Length are added only for a POST with data, the length being its
    // byte count.
    if (post && !postData.empty()) {
        if (!Contains(headers, "Content-Type"))
            headers += "Content-Type: application/x-www-form-urlencoded\r\n";
        if (!Contains(headers, "Content-Length"))
            headers += "Content-Length: " + ToText(GetBytesLength(postData)) + "\r\n";
    }
    if (!cookies.empty()) headers += "Cookie: " + cookies + "\r\n\r\n";
    // The record's cancel token lets WorkerThread's destructor stop the transfer on a time-out or
    // a closed window.
    request->Send(headers, post ? postData : Bytes{}, record.cancel);

    Bytes body;
    std::uint8_t buffer[kChunk];
    for (int count = request->Read(buffer, kChunk); count > 0;
         count = request->Read(buffer, kChunk))
        body.insert(body.end(), buffer, buffer + count);

    // Headers and outcome are read before the handles are released, request first and session
    // last.
    const Text rawHeaders = request->RawHeaders();
    const NetOutcome outcome = request->Outcome();
    request.reset();
    connection.reset();
    session.reset();

    const Text received = TakeCookies(rawHeaders, host);
    record.slots[0] = std::move(body);
    record.slots[1] = TextToBytes(received);
    record.slots[5] = TextToBytes(rawHeaders);
    record.outcome = outcome;
}

}  // namespace

// No exception leaves the thread function, where it would end the program through std::terminate;
// any exception counts as a broken-off transfer with an empty body.
void HttpRequestWorker(RequestRecord& record) {
    try {
        Run(record);
    } catch (...) {
        record.slots[0].clear();
        record.outcome = NetOutcome{0, NetFault::BrokenOff};
    }
}
