/*
 * Implements HttpRequestObject over one libcurl easy handle that is reused for every Send. Open
 * records the method and URL and drops the previous headers. Send resets the handle, applies
 * CommonOptions and the request options in SetUp, then blocks in curl_easy_perform while OnHeader,
 * OnBody, OnConnected and OnProgress fill in the answer and track when bytes last moved. The
 * answer is cleared at the start and again on any failure, so a failed exchange reads as an empty
 * body with status 0. CreateHttpRequestObject returns either this object or whatever a test
 * factory produces.
 */
#include "platform/net/http_request_object.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/net/curl_handles.h"

namespace {

// kHeaderCap counts the raw bytes, line breaks included, of the non-status lines since the last
// status line.
constexpr std::size_t kBodyCap = 8u * 1024 * 1024;
constexpr std::size_t kHeaderCap = 64u * 1024;
constexpr long kMaxRedirects = 10;

using Clock = std::chrono::steady_clock;

bool IsTokenChar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // The check c != 0 is needed because strchr also finds the string's terminating zero.
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(const Text& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsTokenChar(static_cast<unsigned char>(c))) return false;
    return true;
}

bool HoldsLineBreakOrZero(const Text& text) {
    // The explicit length of 3 puts the zero byte in the set; a plain literal would stop before
    // it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != Text::npos;
}

class CurlRequestObject : public HttpRequestObject {
public:
    explicit CurlRequestObject(curl::EasyHandle easy) : m_easy(std::move(easy)) {}

    void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) override {
        m_resolveMs = resolveMs;
        m_connectMs = connectMs;
        m_sendMs = sendMs;
        m_receiveMs = receiveMs;
    }

    // The async flag is ignored. The timeouts and redirect choice carry over from earlier calls,
    // while the headers start over.
    void Open(const Text& method, const Text& url, bool) override {
        m_method = method;
        m_url = url;
        m_headers.clear();
        ClearAnswer();
    }

    void SetOption(int index, int value) override {
        if (index == 6) m_followRedirects = value != 0;
    }

    void SetRequestHeader(const Text& name, const Text& value) override {
        // A line break would let a value forge headers of its own.
        if (!IsToken(name) || HoldsLineBreakOrZero(value)) return;
        m_headers.emplace_back(name, value);
    }

    void Send(const Text& body) override { Perform(body); }
    // The bytes are copied into a std::string so both overloads share Perform.
    void Send(const Bytes& body) override { Perform(std::string(body.begin(), body.end())); }

    Bytes ResponseBody() const override { return Bytes(m_body.begin(), m_body.end()); }

    Text GetAllResponseHeaders() const override {
        Text text;
        for (const Text& line : m_headerLines) {
            // Lines are joined with CR LF between them, with none after the last.
            if (!text.empty()) text += "\r\n";
            text += line;
        }
        return text;
    }

    int Status() const override { return m_status; }

private:
    void ClearAnswer() {
        m_body.clear();
        m_headerLines.clear();
        m_headerBytes = 0;
        m_status = 0;
    }

    void Perform(const std::string& body);
    bool SetUp(const std::string& body, curl::SlistHandle& headers);

    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow);
    static int OnConnected(void* self, char*, char*, int, int);

    curl::CommonOptions m_options;
    curl::EasyHandle m_easy;

    int m_resolveMs = 0;
    int m_connectMs = 60000;
    int m_sendMs = 30000;
    int m_receiveMs = 30000;
    Text m_method;
    Text m_url;
    bool m_followRedirects = true;
    std::vector<std::pair<Text, Text>> m_headers;

    std::string m_body;
    std::vector<Text> m_headerLines;
    std::size_t m_headerBytes = 0;
    int m_status = 0;

    // The send and receive time-outs count from the last byte that moved.
    bool m_connected = false;
    // Set once the upload counter reaches m_uploadSize; from then on OnProgress applies the
    // receive limit instead of the send limit.
    bool m_uploaded = false;
    Clock::time_point m_lastActivity;
    curl_off_t m_lastDown = 0;
    curl_off_t m_lastUp = 0;
    std::size_t m_uploadSize = 0;
};

bool CurlRequestObject::SetUp(const std::string& body, curl::SlistHandle& headers) {
    CURL* easy = m_easy.get();
    // The reset drops everything a previous Send set, such as NOBODY or a custom method. It also
    // clears the common options and callbacks, which are therefore applied again below.
    curl_easy_reset(easy);
    if (m_options.ApplyTo(easy) != CURLE_OK) return false;

    curl::OptionSetter set(easy);
    set(CURLOPT_URL, m_url.c_str());
    set(CURLOPT_FOLLOWLOCATION, m_followRedirects ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);

    // Negative values count as 0. With the defaults (0, 60000, 30000, 30000) the connect limit is
    // 60000 and the total 120000. When all four are 0, no connect limit is set here and the total
    // of 0 leaves the exchange unbounded.
    const long positive[] = {std::max(m_resolveMs, 0), std::max(m_connectMs, 0),
                             std::max(m_sendMs, 0), std::max(m_receiveMs, 0)};
    if (positive[0] + positive[1] > 0) set(CURLOPT_CONNECTTIMEOUT_MS, positive[0] + positive[1]);
    set(CURLOPT_TIMEOUT_MS, positive[0] + positive[1] + positive[2] + positive[3]);

    // Methods: POST goes as POST so that a 301/302/303 turns it into a GET, as browsers do.
    const bool hasBody = !body.empty() || m_method == "POST" || m_method == "PUT";
    if (m_method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (hasBody) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        set(CURLOPT_COPYPOSTFIELDS, body.c_str());
        // PUT with an empty body still goes through this branch, with a size of 0 and PUT as the
        // method.
        if (m_method != "POST") set(CURLOPT_CUSTOMREQUEST, m_method.c_str());
    } else {
        set(CURLOPT_HTTPGET, 1L);
        // DELETE without a body, for example, goes as a GET whose method word is replaced.
        if (m_method != "GET") set(CURLOPT_CUSTOMREQUEST, m_method.c_str());
    }
    // With no body this is 0, so OnProgress marks the upload done at its first call and applies
    // the receive limit.
    m_uploadSize = hasBody ? body.size() : 0;

    // Only the headers set go out: libcurl's own Accept, Content-Type and Expect are
    // suppressed unless the caller set them.
    for (const auto& [name, value] : m_headers)
        if (!curl::AppendHeader(headers, name + ":" + value)) return false;
    // The header list is local to Perform and must stay alive until curl_easy_perform returns.
    if (!curl::SuppressUnlessSet(headers, {"Accept", "Content-Type", "Expect"})) return false;
    set(CURLOPT_HTTPHEADER, headers.get());

    set(CURLOPT_WRITEFUNCTION, &OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_PREREQFUNCTION, &OnConnected);
    set(CURLOPT_PREREQDATA, static_cast<void*>(this));
    return set.result() == CURLE_OK;
}

void CurlRequestObject::Perform(const std::string& body) {
    ClearAnswer();
    // A method that is not a token sends nothing and leaves the answer empty.
    if (!IsToken(m_method)) return;
    curl::SlistHandle headers;
    m_connected = false;
    m_uploaded = false;
    m_lastDown = m_lastUp = 0;
    // The clock starts here so the first activity check has a base before any callback runs.
    m_lastActivity = Clock::now();
    // A callback returning 0 or 1 makes the perform fail, and the partial answer is then
    // discarded. A body over the cap, for example, ends with an empty body and status 0.
    if (!SetUp(body, headers) || curl_easy_perform(m_easy.get()) != CURLE_OK) ClearAnswer();
    // The handle must not keep pointing at this call's header list.
    curl_easy_setopt(m_easy.get(), CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
}

size_t CurlRequestObject::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* object = static_cast<CurlRequestObject*>(self);
    const size_t n = size * count;
    // Returning less than n makes libcurl abort the transfer with a write error.
    if (object->m_body.size() + n > kBodyCap) return 0;
    object->m_body.append(data, n);
    object->m_lastActivity = Clock::now();
    return n;
}

// "HTTP/1.1 404 Not Found" has its first space at 8, so atoi reads "404 Not Found" and gives 404;
// a status line without a space gives 0. Clearing the body at each status line drops the body of a
// redirect or interim answer.
size_t CurlRequestObject::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* object = static_cast<CurlRequestObject*>(self);
    const size_t n = size * count;
    object->m_lastActivity = Clock::now();
    const curl::AnswerLine line = curl::ReadAnswerLine(data, n);
    if (line.startsAnswer) {
        // Only the final answer is kept.
        object->m_headerLines.clear();
        object->m_headerBytes = 0;
        object->m_body.clear();
        const auto space = line.text.find(' ');
        object->m_status =
            space == std::string::npos ? 0 : std::atoi(line.text.c_str() + space + 1);
        return n;
    }
    // The blank line that ends the header block is counted too.
    object->m_headerBytes += n;
    if (object->m_headerBytes > kHeaderCap) return 0;
    if (!line.text.empty()) object->m_headerLines.push_back(line.text);
    return n;
}

// libcurl calls this once a connection is ready and before the request is sent. The send and
// receive limits start counting from here; until then only the connect limit applies.
int CurlRequestObject::OnConnected(void* self, char*, char*, int, int) {
    auto* object = static_cast<CurlRequestObject*>(self);
    object->m_connected = true;
    object->m_lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// A return of 1 aborts the transfer. With a receive limit of 30000, nothing arriving for more than
// 30 s after the last moved byte or header line ends it. OnBody and OnHeader also move
// m_lastActivity.
int CurlRequestObject::OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t,
                                  curl_off_t ulnow) {
    auto* object = static_cast<CurlRequestObject*>(self);
    const Clock::time_point now = Clock::now();
    if (dlnow != object->m_lastDown || ulnow != object->m_lastUp) {
        object->m_lastDown = dlnow;
        object->m_lastUp = ulnow;
        object->m_lastActivity = now;
    }
    if (static_cast<std::size_t>(ulnow) >= object->m_uploadSize) object->m_uploaded = true;
    if (!object->m_connected) return 0;
    const int limitMs = object->m_uploaded ? object->m_receiveMs : object->m_sendMs;
    // A limit of 0 or less means no limit for that phase.
    if (limitMs <= 0) return 0;
    return now - object->m_lastActivity > std::chrono::milliseconds(limitMs) ? 1 : 0;
}

std::mutex factoryMutex;
std::function<std::unique_ptr<HttpRequestObject>()> testFactory;

}  // namespace

// Always builds the libcurl object and never consults the factory, so a test factory can wrap it.
std::unique_ptr<HttpRequestObject> CreateTransportRequestObject() {
    curl::EasyHandle easy = curl::NewEasy();
    if (!easy) return nullptr;
    return std::make_unique<CurlRequestObject>(std::move(easy));
}

std::unique_ptr<HttpRequestObject> CreateHttpRequestObject() {
    std::function<std::unique_ptr<HttpRequestObject>()> factory;
    {
        std::lock_guard lock(factoryMutex);
        // The factory is copied under the lock and called outside it, so it may itself call
        // SetHttpRequestObjectFactory without deadlock.
        factory = testFactory;
    }
    return factory ? factory() : CreateTransportRequestObject();
}

void SetHttpRequestObjectFactory(std::function<std::unique_ptr<HttpRequestObject>()> factory) {
    std::lock_guard lock(factoryMutex);
    testFactory = std::move(factory);
}
