#pragma once
// Conversions between the code pages the program meets: GBK texts, UTF-8 pages and keywords,
// Big5 pages, and wide texts (UTF-16 units, little-endian, ending with one zero unit).
// No conversion fails: what cannot be read or written is replaced, and what cannot be converted
// at all gives the empty value.

#include "platform/text/text.h"

Bytes TextToWide(const Text& text, int codePage = 65001);
Text WideToText(const Bytes& wide, int codePage = 0);
Text Utf8ToGbk(const Text& text);
Text GbkToUtf8(const Text& text);
Text Big5ToGbk(const Text& text);
Text ToSimplifiedChinese(const Text& text);  // keeps the byte length
Text Big5ToSimplifiedGbk(const Text& text);
Bytes BuildZeroBytes(int n);
Text BuildBlankText(int n);
