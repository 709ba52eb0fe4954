#pragma once
// Cookie texts of the second request path: merging the cookies a response set into the caller's
// cookie text, and the marker searches that go with it.

#include <optional>

#include "platform/text/text.h"

// Merges newCookies into oldCookies and rewrites oldCookies as its pairs, each followed by "; ",
// without the final blank; pairs with an empty or "deleted" value are dropped. newCookies is
// trimmed and ends in ";" when it is not empty. Returns a copy of the merged text.
Text MergeCookies(Text& oldCookies, Text& newCookies);

// The text from the left marker (or, when includeLeft is false, from right after altLeft, or
// after left when altLeft is absent) up to the next right marker after it, or to the end. pos
// goes in as where the search starts (0 for the first byte) and comes out as where the result
// begins, or -1 when a left marker is missing.
Text GetTextBetweenAt(const Text& text, int& pos, const Text& left,
                      const std::optional<Text>& altLeft, const Text& right, bool noCase = true,
                      bool includeLeft = true);

// The text strictly between the markers, found ignoring letter case; "" when either is missing.
Text GetTextBetweenNoCase(const Text& text, const Text& left, const Text& right, int start = 0);
