#pragma once
// Code-page conversions with the calling shape of the Win32 functions of the same names.
//
// Code pages: 0 (the program's own texts, GB18030), 936 (GBK), 950 (Big5) and 65001 (UTF-8);
// any other gives 0. Only the flags 0 are known; other flags give 0.
//
// An input length of -1 reads up to and including the terminating zero, which the input must
// then have; a length of 0 gives 0. An output size of 0 only measures: the call returns the
// size the output needs. Otherwise the whole output is written when it fits into the given
// size and its size is returned; when it does not fit, nothing is written and 0 is returned.
// No call writes beyond the given size or reads beyond the given length.
//
// Wide buffers hold UTF-16 code units as little-endian byte pairs; their sizes count units.

#include <cstdint>

inline constexpr int kCodePageDefault = 0;
inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageBig5 = 950;
inline constexpr int kCodePageUtf8 = 65001;

// Bytes that are not valid in the code page become U+FFFD. Nothing else fails.
int MultiByteToWideChar(int codePage, unsigned flags, const char* text, int textLength,
                        std::uint8_t* wide, int wideSize);

// A character the code page lacks becomes defaultChar: the character (1 to 4 bytes) that the
// zero-terminated defaultChar holds, or "?" when it is null or empty; usedDefault, when given,
// tells whether that happened. UTF-8 has every character: there an unpaired surrogate becomes
// U+FFFD and defaultChar is not used.
int WideCharToMultiByte(int codePage, unsigned flags, const std::uint8_t* wide, int wideLength,
                        char* text, int textSize, const char* defaultChar, bool* usedDefault);

inline constexpr unsigned kLocaleChinesePrc = 0x0804;
inline constexpr unsigned kMapSimplifiedChinese = 0x02000000;

// Maps GBK text with the locale kLocaleChinesePrc and the flag kMapSimplifiedChinese (nothing
// else is known). Each character is mapped alone, and only into a character of the same byte
// length, so the output is exactly as long as the input.
int LCMapStringA(unsigned locale, unsigned mapFlags, const char* source, int sourceLength,
                 char* destination, int destinationSize);
