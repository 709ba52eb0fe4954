#pragma once
// The runtime's own boundary between program texts (GB18030) and Unicode.
// Invalid input is replaced by U+FFFD, never dropped and never a failure.

#include <string>
#include <string_view>

#include "platform/text/text.h"

std::u16string TextToUtf16(std::string_view text);
Text Utf16ToText(std::u16string_view utf16);

std::u8string TextToUtf8(std::string_view text);
Text Utf8ToText(std::u8string_view utf8);
// The same over plain bytes, for data that arrives or leaves as UTF-8 (pages, files, databases).
std::string TextToUtf8Bytes(std::string_view text);
Text Utf8BytesToText(std::string_view utf8);
