#pragma once
// The program's texts and their operations.
//
// A text is a std::string of GB18030 bytes with no zero byte. Lengths and positions count bytes,
// positions from 1; a failed search gives -1; an empty text equals an absent one. Searches step
// over multi-byte characters, so nothing matches from inside a character, and case folding
// touches ASCII letters only. Every operation is safe to call from any thread.

#include <cstdint>
#include <string>
#include <vector>

static_assert(sizeof("中") == 3, "narrow literals must be compiled as GB18030 (-fexec-charset)");

using Text = std::string;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<Text>;

// Position of the first occurrence of sought at or after start (0 or 1 mean the first byte);
// -1 when there is none or sought is empty. A start inside a character begins at the next one.
int FindInText(const Text& text, const Text& sought, int start = 0, bool ignoreCase = false);

int GetTextLength(const Text& text);
// The cuts count bytes and may split a character; n <= 0 gives the empty text, and a text shorter
// than asked gives what there is.
Text GetLeftText(const Text& text, int n);            // first n bytes; the whole text when shorter
Text GetRightText(const Text& text, int n);           // last n bytes
Text GetMidText(const Text& text, int start, int n);  // n bytes from position start (below 1: 1)

// Replaces occurrences of sought at or after start (the text before start is kept); count < 0
// replaces every occurrence. Left to right; a replacement is not searched again. An empty sought
// changes nothing.
Text ReplaceSubtext(const Text& text, const Text& sought, const Text& replacement, int start = 0,
                    int count = -1, bool ignoreCase = false);
// Replaces the n bytes from position start by replacement (removes them when it is empty). The
// span is clamped to the text: a start below 1 counts as 1, a start past the end appends.
Text ReplaceSpan(const Text& text, int start, int n, const Text& replacement = {});

// Removes ASCII blanks (0x20) and the full-width blank "　" at both ends, character by character.
Text TrimBlanks(const Text& text);

// Pieces between separators, in order; none for an empty text, and no empty last piece for a
// text that ends in the separator. Empty pieces between adjacent separators are kept. An empty
// separator gives the whole text as one piece.
Texts SplitText(const Text& text, const Text& separator);

// <0, 0 or >0, byte order; ignoreCase folds ASCII letters only.
int CompareText(const Text& a, const Text& b, bool ignoreCase = false);
Text ToLowerText(const Text& text);
Text ToUpperText(const Text& text);

Text CreateBlankText(int n);   // n blanks; empty for n <= 0
Bytes CreateZeroBytes(int n);  // n zero bytes; empty for n <= 0
Text ByteToChar(int byte);     // the one-byte text of byte & 0xFF; empty for a zero byte
Text ToHexText(long long n);   // upper-case hexadecimal digits, no leading zero; a negative
                               // number as its 64-bit two's complement
Bytes TextToBytes(const Text& text);
int GetBytesLength(const Bytes& bytes);
Bytes GetLeftBytes(const Bytes& bytes, int n);
// Length of the character that begins at text[index] (1, 2 or 4 bytes; 1 for a stray byte); 0 at
// or past the end.
int CharLengthAt(const Text& text, std::size_t index);
