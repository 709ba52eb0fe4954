#pragma once
// Percent-encoding of a keyword for a URL query or a form body. Both encoders handle the pending
// window events after every byte, so other handlers may run while they work.

#include "platform/text/text.h"

// Encodes the UTF-8 bytes of a GBK text.
Text UrlEncodeUtf8(const Text& text, bool keepPlain = false);
// Encodes the GBK bytes of the text, or its UTF-8 bytes when utf8 is true.
Text UrlEncode(const Text& text, bool keepPlain = false, bool utf8 = false);
