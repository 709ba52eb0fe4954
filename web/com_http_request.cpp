#include "web/com_http_request.h"

#include <climits>
#include <cmath>

#include "platform/net/com.h"
#include "platform/net/http_request_object.h"
#include "platform/text/values.h"
#include "web/cookies.h"

const Text kDefaultRequestHeaderBlock =
    "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nUser-Agent: Mozilla/5.0 (compatible; MSIE 9.0; "
    "Windows NT 6.1; Trident/5.0)\r\nContent-Type: application/x-www-form-urlencoded";

namespace {

// CoInitialize now, CoUninitialize on every way out.
class ComScope {
public:
    ComScope() { CoInitialize(); }
    ~ComScope() { CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

int TimeoutMs(int seconds) {
    if (seconds < 1) return 15000;
    const double ms = std::trunc(seconds * 1000.0);
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void SetHeaderLine(HttpRequestObject& object, const Text& line) {
    // The value keeps every colon after the first, and its blanks.
    const std::size_t colon = line.find(':');
    object.SetRequestHeader(line.substr(0, colon), line.substr(colon + 1));
}

}  // namespace

Bytes ComHttpRequest(const Text& url, Text* method, const Text& bodyText, Text* cookies,
                     Text* receivedCookies, Text* headers, Text* location, bool noRedirect,
                     int timeoutSeconds, Text* responseHeaders, const Bytes& bodyBytes,
                     int* status) {
    // Omitted in/out parameters get a variable of their own.
    Text ownMethod, ownCookies, ownReceived, ownHeaders, ownLocation, ownResponseHeaders;
    if (!method) method = &ownMethod;
    if (!cookies) cookies = &ownCookies;
    if (!receivedCookies) receivedCookies = &ownReceived;
    if (!headers) headers = &ownHeaders;
    if (!location) location = &ownLocation;
    if (!responseHeaders) responseHeaders = &ownResponseHeaders;

    ComScope com;
    std::unique_ptr<HttpRequestObject> object = CreateHttpRequestObject();
    if (!object) return {};

    *method = ToUpperText(*method);
    if (method->empty()) *method = "GET";
    if (timeoutSeconds != 1) {
        const int t = TimeoutMs(timeoutSeconds);
        object->SetTimeouts(t, t, t, t);
    }
    object->Open(*method, url, false);
    if (noRedirect) object->SetOption(6, 0);
    if (headers->empty()) *headers = "Referer: " + url + kDefaultRequestHeaderBlock;
    if (!cookies->empty()) object->SetRequestHeader("Cookie", *cookies);

    // A text without a line break is one piece: one header line.
    for (const Text& piece : SplitText(*headers, "\r\n"))
        if (FindInText(piece, ":") != -1) SetHeaderLine(*object, piece);

    if (bodyBytes.empty())
        object->Send(bodyText);
    else
        object->Send(bodyBytes);

    Bytes body = object->ResponseBody();
    if (status) *status = object->Status();
    *responseHeaders = object->GetAllResponseHeaders();

    receivedCookies->clear();
    for (const Text& line : SplitText(*responseHeaders, "\r\n")) {
        const std::size_t colon = line.find(':');
        if (colon == Text::npos) continue;
        const Text name = TrimBlanks(line.substr(0, colon));
        const Text value = line.substr(colon + 1);
        // Only a Location header names the target: Content-Location is another thing.
        if (CompareText(name, "Location", true) == 0) *location = TrimBlanks(value);
        // By name too: a header merely mentioning Set-Cookie added an empty entry, and a
        // lower-case set-cookie (as HTTP allows) lost its cookie. The pair runs to the first
        // ";" or the end of the line.
        if (CompareText(name, "Set-Cookie", true) == 0)
            *receivedCookies += TrimBlanks(value.substr(0, value.find(';'))) + "; ";
    }
    MergeCookies(*cookies, *receivedCookies);
    return body;
}

Text ComHttpRequestText(const Text& url, Text* method, const Text& bodyText, Text* cookies,
                        Text* receivedCookies, Text* headers, Text* location, bool noRedirect,
                        int timeoutSeconds, Text* responseHeaders, const Bytes& bodyBytes,
                        int* status) {
    return ToText(ComHttpRequest(url, method, bodyText, cookies, receivedCookies, headers, location,
                                 noRedirect, timeoutSeconds, responseHeaders, bodyBytes, status));
}
