#pragma once
// Taking a URL apart, and cutting pieces out of header text, for the request worker.
// Every URL here begins with "http://" or "https://" in lower case.

#include "platform/text/text.h"

Text GetUrlHost(const Text& url);  // lower case
Text GetUrlPath(const Text& url);  // path and query, beginning with "/"
int GetUrlPort(const Text& url);   // the port of a plain HTTP URL

// The piece between the first left marker at or after start and the next right marker; "" when
// either is missing. In the markers "#引号" stands for a double quote. The searches ignore
// letter case unless caseSensitive is true.
Text GetTextBetween(const Text& text, const Text& left, const Text& right, int start = 1,
                    bool caseSensitive = false);

// The piece from the first byte up to the first marker at or after start (start below 1 counts
// as 1); "" when the marker is missing. The search respects letter case unless noCase is true.
Text GetTextBefore(const Text& text, const Text& marker, int start = 1, bool noCase = false);
