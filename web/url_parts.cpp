#include "web/url_parts.h"

#include "platform/text/values.h"

namespace {

// Where the search for the path begins when the host cannot be found in the URL as written
// (an empty host, or a scheme text taken out of the middle of the host): right after the
// scheme, so that its slashes are not taken for the path.
int AfterScheme(const Text& url) {
    if (CompareText(GetLeftText(url, 8), "https://") == 0) return 9;
    if (CompareText(GetLeftText(url, 7), "http://") == 0) return 8;
    return 1;
}

}  // namespace

Text GetUrlHost(const Text& url) {
    Text t = ReplaceSubtext(url, "https://", "");
    t = ReplaceSubtext(t, "http://", "");
    const int slash = FindInText(t, "/");
    if (slash > 0) t = GetLeftText(t, slash - 1);
    const int colon = FindInText(t, ":");
    if (colon > 0) t = GetLeftText(t, colon - 1);
    return ToLowerText(t);
}

Text GetUrlPath(const Text& url) {
    const Text host = GetUrlHost(url);
    int p = FindInText(url, host, 1, true);
    if (p < 1) p = AfterScheme(url);
    const int q = FindInText(url, "/", p);
    if (q > 0) return GetRightText(url, GetTextLength(url) - q + 1);
    return "/";
}

int GetUrlPort(const Text& url) {
    Text hostPart;
    if (CompareText(GetLeftText(url, 7), "http://") == 0) {
        const int p = FindInText(url, "/", 8);
        hostPart = p > 0 ? GetMidText(url, 8, p - 8) : ReplaceSpan(url, 1, 7);
    } else {
        const int p = FindInText(url, "/");
        hostPart = p > 0 ? GetLeftText(url, p - 1) : url;
    }
    const int colon = FindInText(hostPart, ":");
    const Text portText =
        colon > 0 ? GetRightText(hostPart, GetTextLength(hostPart) - colon) : "80";
    // Truncated toward zero and kept within range, so a long digit run cannot overflow.
    return ToInteger(portText);
}

Text GetTextBetween(const Text& text, const Text& left, const Text& right, int start,
                    bool caseSensitive) {
    // Lets a caller write a marker that holds a double quote.
    const Text leftMarker = ReplaceSubtext(left, "#引号", "\"");
    const Text rightMarker = ReplaceSubtext(right, "#引号", "\"");
    const bool ignoreCase = !caseSensitive;

    const int p = FindInText(text, leftMarker, start, ignoreCase);
    if (p == -1) return "";
    const Text tail = GetRightText(text, GetTextLength(text) - p - GetTextLength(leftMarker) + 1);
    const int q = FindInText(tail, rightMarker, 1, ignoreCase);
    if (q == -1) return "";
    return GetLeftText(tail, q - 1);
}

Text GetTextBefore(const Text& text, const Text& marker, int start, bool noCase) {
    if (start < 1) start = 1;
    const int p = FindInText(text, marker, start, noCase);
    if (p == -1) return "";
    return GetLeftText(text, p - 1);
}
