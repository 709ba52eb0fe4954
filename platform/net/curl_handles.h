#pragma once
// Owning libcurl handles, the options every transport of the program sets, and the test host map
// that keeps tests on the loopback interface.

#include <curl/curl.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace curl {

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ShareDeleter {
    void operator()(CURLSH* h) const { curl_share_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* h) const { curl_slist_free_all(h); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using ShareHandle = std::unique_ptr<CURLSH, ShareDeleter>;
using SlistHandle = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_global_init, once per process, from whichever thread asks first; false when it failed.
bool EnsureGlobalInit();

// Null when libcurl gives no handle.
EasyHandle NewEasy();
MultiHandle NewMulti();
ShareHandle NewShare();

// Appends a copy of line; false (the list as it was) when libcurl has no memory for it.
bool AppendToList(SlistHandle& list, const std::string& line);

// Appends a request header line "Name: value" (a line without a colon goes as it is). libcurl
// drops a header whose value is blank, so that one goes as "Name;", which it sends as "Name:".
bool AppendHeader(SlistHandle& list, const std::string& line);
// Appends "Name:" for each name no line of list sets (ASCII case ignored), so that libcurl leaves
// out its own header of that name.
bool SuppressUnlessSet(SlistHandle& list, std::initializer_list<const char*> names);

// One call of a header callback: the line without its line break, and whether it is a status
// line, which begins a new answer (an interim one, or one after a redirect).
struct AnswerLine {
    std::string text;
    bool startsAnswer = false;
};
AnswerLine ReadAnswerLine(const char* data, std::size_t size);

// Sets options one after another until one fails.
class OptionSetter {
public:
    explicit OptionSetter(CURL* easy, CURLcode result = CURLE_OK)
        : m_easy(easy), m_result(result) {}
    template <typename Value>
    void operator()(CURLoption option, Value value) {
        if (m_result == CURLE_OK) m_result = curl_easy_setopt(m_easy, option, value);
    }
    // Counts as the first failure unless one came before.
    void Fail(CURLcode code) {
        if (m_result == CURLE_OK) m_result = code;
    }
    // CURLE_OK, or the first failure.
    CURLcode result() const { return m_result; }

private:
    CURL* m_easy;
    CURLcode m_result;
};

// What every easy handle of the program gets: http and https only (redirects too), HTTP/1.1,
// no signals, TLS verified, a direct connection (no proxy from the environment; a transport that
// has an explicit proxy sets it afterwards), and the test host map when one is set.
//
// The options point at lists and data held here: keep this object alive, unmoved-from, as long
// as the easy handle transfers (declare it before the handle). Applying again replaces them.
class CommonOptions {
public:
    CommonOptions();
    ~CommonOptions();
    CommonOptions(const CommonOptions&) = delete;
    CommonOptions& operator=(const CommonOptions&) = delete;

    // CURLE_OK, or the first option that failed.
    CURLcode ApplyTo(CURL* easy);

private:
    struct State;
    static int RefuseUnmappedNames(void* resolver, void* reserved, void* state);
    std::unique_ptr<State> m_state;
};

}  // namespace curl

// For tests only; the shipped program never sets a map.
//
// A process-wide table of host names: a name with a port is connected to 127.0.0.1 on that port
// (whatever port the URL names); a name with no port cannot be resolved. While a map is set, any
// other name fails at once without asking a name server; IP literals still connect directly.
// Transfers pick the map up when their options are applied.
struct TestHostRoute {
    std::string host;
    std::optional<int> port;  // none: the name does not resolve
};
void SetTestHostMap(std::vector<TestHostRoute> routes);
void ClearTestHostMap();

// Sets a map for a scope and clears it after.
class ScopedTestHostMap {
public:
    explicit ScopedTestHostMap(std::vector<TestHostRoute> routes) {
        SetTestHostMap(std::move(routes));
    }
    ~ScopedTestHostMap() { ClearTestHostMap(); }
    ScopedTestHostMap(const ScopedTestHostMap&) = delete;
    ScopedTestHostMap& operator=(const ScopedTestHostMap&) = delete;
};
