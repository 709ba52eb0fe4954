/*
 * Creates libcurl handles behind a once-per-process global init, builds request header lists and
 * applies the options every easy handle shares. The test host map is a process-wide immutable
 * vector behind a mutex, replaced whole by SetTestHostMap or ClearTestHostMap.
 * CommonOptions::ApplyTo copies the current map pointer into a fresh State, turns each mapped port
 * into a CONNECT_TO entry and installs RefuseUnmappedNames, which reads that State while libcurl
 * resolves. A map change therefore reaches a handle only when ApplyTo runs again, and the old
 * State is freed only after the handle points at the new one.
 */
#include "platform/net/curl_handles.h"

#include <arpa/inet.h>

#include <mutex>

#include "platform/text/text.h"

namespace {

using HostMap = std::vector<TestHostRoute>;

std::mutex mapMutex;
std::shared_ptr<const HostMap> currentMap;  // null: no map, real name resolution

// The copy is taken under the lock; the caller then reads the map without it, since the map is
// const and the copied pointer keeps it alive.
std::shared_ptr<const HostMap> MapSnapshot() {
    std::lock_guard lock(mapMutex);
    return currentMap;
}

bool IsIpLiteral(std::string host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The host of the URL the handle is about to connect for (the redirect's target after one).
std::string CurrentHost(CURL* easy) {
    char* url = nullptr;
    // Every failure below yields an empty host, which RefuseUnmappedNames treats as a refusal.
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) return {};
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), &curl_url_cleanup);
    if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return {};
    char* host = nullptr;
    if (curl_url_get(parts.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) return {};
    std::string result = host;
    curl_free(host);
    // Lowercased so that the route comparison ignores case on both sides.
    return ToLowerText(result);
}

}  // namespace

namespace curl {

bool EnsureGlobalInit() {
    // A function-local static is initialised once even under concurrent calls; a failed init is
    // remembered and never retried.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

EasyHandle NewEasy() {
    if (!EnsureGlobalInit()) return nullptr;
    return EasyHandle(curl_easy_init());
}

MultiHandle NewMulti() {
    if (!EnsureGlobalInit()) return nullptr;
    return MultiHandle(curl_multi_init());
}

ShareHandle NewShare() {
    if (!EnsureGlobalInit()) return nullptr;
    return ShareHandle(curl_share_init());
}

bool AppendToList(SlistHandle& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    // When the list was not empty, grown is the same head, so reset alone would free the chain it
    // now holds; releasing first hands ownership over without freeing anything.
    list.release();
    list.reset(grown);
    return true;
}

bool AppendHeader(SlistHandle& list, const std::string& line) {
    // "X-A: 1" goes as it is; "X-A:" and "X-A:   " go as "X-A;"; ":x" and a line without a colon
    // go unchanged.
    const auto colon = line.find(':');
    if (colon == 0 || colon == std::string::npos ||
        line.find_first_not_of(" \t", colon + 1) != std::string::npos)
        return AppendToList(list, line);
    return AppendToList(list, line.substr(0, colon) + ";");
}

bool SuppressUnlessSet(SlistHandle& list, std::initializer_list<const char*> names) {
    for (const std::string name : names) {
        bool set = false;
        for (const curl_slist* item = list.get(); item && !set; item = item->next) {
            const std::string line = item->data;
            // A blank value was written as "Name;"; a line with neither libcurl ignores.
            const auto end = line.find_first_of(":;");
            set = end != std::string::npos && CompareText(line.substr(0, end), name, true) == 0;
        }
        // A bare "Name:" line tells libcurl to drop its own header of that name.
        if (!set && !AppendToList(list, name + ":")) return false;
    }
    return true;
}

AnswerLine ReadAnswerLine(const char* data, std::size_t size) {
    AnswerLine line{std::string(data, size)};
    while (!line.text.empty() && (line.text.back() == '\n' || line.text.back() == '\r'))
        line.text.pop_back();
    // libcurl takes a status line's "HTTP/" in any case.
    line.startsAnswer = CompareText(GetLeftText(line.text, 5), "HTTP/", true) == 0;
    return line;
}

// easy lets the resolver callback read the URL in use, map keeps the routes alive while that
// callback can run, and connectTo is the list CURLOPT_CONNECT_TO points at.
struct CommonOptions::State {
    CURL* easy = nullptr;
    std::shared_ptr<const HostMap> map;
    SlistHandle connectTo;
};

CommonOptions::CommonOptions() = default;
CommonOptions::~CommonOptions() = default;

// Under a test map only mapped names and IP literals get through; nothing reaches a name server.
int CommonOptions::RefuseUnmappedNames(void*, void*, void* data) {
    const auto* state = static_cast<const CommonOptions::State*>(data);
    const std::string host = CurrentHost(state->easy);
    if (host.empty()) return 1;
    if (IsIpLiteral(host)) return 0;
    // The first route with that name decides: {"api.test", 8080} lets "API.test" through, and
    // {"gone.test", no port} refuses it.
    for (const TestHostRoute& route : *state->map)
        if (ToLowerText(route.host) == host) return route.port ? 0 : 1;
    return 1;
}

CURLcode CommonOptions::ApplyTo(CURL* easy) {
    // Everything is built before the handle is touched, so an allocation failure returns with the
    // handle and the old State unchanged.
    auto state = std::make_unique<State>();
    state->easy = easy;
    state->map = MapSnapshot();
    if (state->map) {
        for (const TestHostRoute& route : *state->map) {
            if (route.port && !AppendToList(state->connectTo, route.host + "::127.0.0.1:" +
                                                                  std::to_string(*route.port)))
                return CURLE_OUT_OF_MEMORY;
        }
    }

    OptionSetter set(easy);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_PROXY, "");
    // Without a map the three options are cleared explicitly, so a reused handle stops pointing
    // into the State freed by the assignment below.
    if (state->map) {
        set(CURLOPT_CONNECT_TO, state->connectTo.get());
        set(CURLOPT_RESOLVER_START_FUNCTION, &RefuseUnmappedNames);
        set(CURLOPT_RESOLVER_START_DATA, static_cast<void*>(state.get()));
    } else {
        set(CURLOPT_CONNECT_TO, static_cast<curl_slist*>(nullptr));
        set(CURLOPT_RESOLVER_START_FUNCTION, static_cast<curl_resolver_start_callback>(nullptr));
        set(CURLOPT_RESOLVER_START_DATA, static_cast<void*>(nullptr));
    }
    // The old lists go only once the handle points at the new ones.
    m_state = std::move(state);
    // The new State is kept even when an option failed, because the handle may already point into
    // it.
    return set.result();
}

}  // namespace curl

void SetTestHostMap(std::vector<TestHostRoute> routes) {
    // The vector is built outside the lock; transfers still holding an older snapshot keep using
    // it unchanged.
    auto map = std::make_shared<const HostMap>(std::move(routes));
    std::lock_guard lock(mapMutex);
    currentMap = std::move(map);
}

void ClearTestHostMap() {
    std::lock_guard lock(mapMutex);
    // A null map means real name resolution for transfers whose options are applied after this.
    currentMap.reset();
}
