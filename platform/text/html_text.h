#pragma once
// Plain text out of a snippet of an HTML page, for showing in a list cell.

#include "platform/text/text.h"

// Tags go, each leaving a blank so that the texts it separated stay apart; an unclosed tag runs
// to the end. &nbsp; &amp; &lt; &gt; &quot; &#39; and numeric entities (&#65; &#x41;) are
// decoded; one that names zero or no character stays as written. CR, LF and tab count as blanks,
// a run of blanks becomes one, and blanks at both ends go (TrimBlanks).
Text CleanCellText(const Text& html);
