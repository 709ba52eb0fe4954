// Host, path and port of the URLs the request worker sees, and the two marker cuts it uses on
// header text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "web/url_parts.h"

namespace {

struct UrlCase {
    const char* name;
    Text url;
    Text host;
    Text path;
    // For an http URL that names no port the expected value is 80. A port past the int range comes
    // back as 2147483647 rather than wrapping.
    int port;
};

class UrlParts : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlParts, SplitsTheUrl) {
    const UrlCase& c = GetParam();
    EXPECT_EQ(GetUrlHost(c.url), c.host);
    EXPECT_EQ(GetUrlPath(c.url), c.path);
    EXPECT_EQ(GetUrlPort(c.url), c.port);
}

// The host runs from the scheme up to the first "/" or ":" and has its ASCII letters lowered; the
// path keeps its case. The path is the rest from that "/", or "/" when there is none. In
// QueryRightAfterTheHost the host keeps "?a=1" because only "/" and ":" end it. Both https cases
// give port 0, whether or not a port is written.
INSTANTIATE_TEST_SUITE_P(
    Url, UrlParts,
    ::testing::Values(
        UrlCase{"CarrierSingleQuery",
                "http://www.carrier.example/Yupucss/AjaxGoToKscx.asp?menu=danpiaokscx&keyword=A12",
                "www.carrier.example", "/Yupucss/AjaxGoToKscx.asp?menu=danpiaokscx&keyword=A12",
                80},
        UrlCase{"UpperCaseHostIsLoweredButThePathIsNot", "http://WWW.Carrier.EXAMPLE/Query/Go?K=X",
                "www.carrier.example", "/Query/Go?K=X", 80},
        UrlCase{"PortAfterTheHost", "http://host.example:8080/x", "host.example", "/x", 8080},
        UrlCase{"NothingAfterTheHost", "http://host.example", "host.example", "/", 80},
        UrlCase{"PortAndNoPath", "http://host.example:8080", "host.example", "/", 8080},
        UrlCase{"QueryRightAfterTheHost", "http://host.example?a=1", "host.example?a=1", "/", 80},
        // The port is never read from an HTTPS URL: its host part ends at "https:".
        UrlCase{"Https", "https://host.example/a/b", "host.example", "/a/b", 0},
        UrlCase{"HttpsPortIsNotRead", "https://host.example:8443/a", "host.example", "/a", 0},
        // 語 ends in the byte of "Z": lowering the host must not touch it.
        UrlCase{"ChineseHostKeepsItsCharacters", "http://\xD5\x5A.Example/p", "\xD5\x5A.example",
                "/p", 80},
        UrlCase{"EmptyHostPathStartsAfterTheScheme", "http:///x", "", "/x", 80},
        UrlCase{"HugePortStaysInRange", "http://h.example:99999999999999/", "h.example", "/",
                2147483647}),
    [](const auto& info) { return std::string(info.param.name); });

struct BetweenCase {
    const char* name;
    Text text;
    Text left;
    Text right;
    // When empty, the three-argument overload runs and caseSensitive goes unused. Only the
    // CaseSensitive case passes a start.
    std::optional<int> start;
    bool caseSensitive;
    Text expected;
};

class TextBetween : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetween, CutsBetweenTheMarkers) {
    const BetweenCase& c = GetParam();
    const Text result = c.start ? GetTextBetween(c.text, c.left, c.right, *c.start, c.caseSensitive)
                                : GetTextBetween(c.text, c.left, c.right);
    EXPECT_EQ(result, c.expected);
}

// The three-argument overload finds "User-Agent:" in a lower-case line. The right marker is looked
// for only after the left one, so a "]" before the "[" gives "", and adjacent markers give "" too.
// In QuoteMarker, "#引号" in a marker matches a double quote, as the expected "first" shows.
INSTANTIATE_TEST_SUITE_P(
    Cut, TextBetween,
    ::testing::Values(
        BetweenCase{"LowerCaseUserAgentLine", "Accept: */*\r\nuser-agent: Fetcher/2\r\nX: y\r\n",
                    "User-Agent:", "\r\n", std::nullopt, false, " Fetcher/2"},
        BetweenCase{"CaseSensitiveMissesTheLowerCaseLine", "user-agent: Fetcher/2\r\n",
                    "User-Agent:", "\r\n", 1, true, ""},
        BetweenCase{"LeftMissing", "a[b]", "{", "]", std::nullopt, false, ""},
        BetweenCase{"RightOnlyBeforeLeft", "b] a[c", "[", "]", std::nullopt, false, ""},
        BetweenCase{"MarkersSideBySide", "x[]y", "[", "]", std::nullopt, false, ""},
        BetweenCase{"QuoteMarker", "<a name=\"first\" id=2>", "name=#引号", "#引号", std::nullopt,
                    false, "first"},
        BetweenCase{"StartPassesAnEarlierLeft", "[a][b]", "[", "]", 2, false, "b"},
        // The byte of "[" inside a Chinese character is no marker.
        BetweenCase{"NoMatchInsideACharacter", "\x81\x5Bx[y]", "[", "]", std::nullopt, false, "y"},
        BetweenCase{"ChineseMarkers", "前言：正文。后记", "：", "。", std::nullopt, false, "正文"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BeforeCase {
    const char* name;
    Text text;
    Text marker;
    // noCase true lets "abc" match "ABC"; false gives "" for the same text.
    int start;
    bool noCase;
    Text expected;
};

class TextBefore : public ::testing::TestWithParam<BeforeCase> {};

TEST_P(TextBefore, CutsBeforeTheMarker) {
    const BeforeCase& c = GetParam();
    EXPECT_EQ(GetTextBefore(c.text, c.marker, c.start, c.noCase), c.expected);
}

// The result is everything from the text's beginning up to the first marker found at or after
// start. So in "a;b;c" with start 3, the earlier ";" stays inside the result. A missing marker
// gives "", not the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cut, TextBefore,
    ::testing::Values(BeforeCase{"CookiePair", "a=1; path=/", ";", 1, false, "a=1"},
                      BeforeCase{"MarkerAtTheFirstByte", ";a=1", ";", 1, false, ""},
                      BeforeCase{"MarkerMissing", "a=1", ";", 1, false, ""},
                      BeforeCase{"StartKeepsAnEarlierMarkerInside", "a;b;c", ";", 3, false, "a;b"},
                      BeforeCase{"StartBelowOneCountsAsOne", "a;b;c", ";", -5, false, "a"},
                      BeforeCase{"CaseRespectedByDefault", "xABCy", "abc", 1, false, ""},
                      BeforeCase{"NoCase", "xABCy", "abc", 1, true, "x"}),
    [](const auto& info) { return std::string(info.param.name); });

// With case respected, "y" never matches in "xYz;Y", so the first call gives "".
TEST(TextBefore, OmittedOptionsMeanFromTheStartRespectingCase) {
    EXPECT_EQ(GetTextBefore("xYz;Y", "y"), "");
    EXPECT_EQ(GetTextBefore("a=1;b", ";"), "a=1");
}

}  // namespace
