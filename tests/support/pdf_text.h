#pragma once
// What a printed PDF holds, read back with the poppler tools as a reader would see it.

#include <string>

#include "platform/text/text.h"

// The text of pages first to last (all when 0), as UTF-8.
std::string PdfText(const Text& pdf, int first = 0, int last = 0);
// 0 when the file is missing or no PDF.
int PdfPages(const Text& pdf);
// A program text as UTF-8, to find it in PdfText.
std::string Utf8(const Text& text);
// The text with blanks, line and page breaks taken out, so that a text wrapped within its cell
// reads as one again.
std::string WithoutBlanks(std::string text);
