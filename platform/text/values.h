#pragma once
// Value conversions: numbers, logicals and date-times to and from texts, and the clock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/text/text.h"

// A calendar date with a time of day. The zero value is 1899-12-30 00:00:00.
struct DateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const DateTime&, const DateTime&) = default;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// Text forms: integers in decimal; floating-point with at most 15 significant digits, no
// trailing zeros and no exponent for magnitudes from 1e-5 to below 1e15; logicals "真"/"假"; a
// date-time as YYYY-MM-DD when its time is 00:00:00, else YYYY-MM-DD HH:MM:SS, the year padded to
// four digits; a byte string's bytes up to its first zero byte.
Text ToText(int value);
Text ToText(long value);
Text ToText(long long value);
Text ToText(double value);
Text ToText(bool value);
Text ToText(const DateTime& value);
Text ToText(const Bytes& value);
Text ToText(const Text& value);
Text ToText(const char* value);

// The decimal number a text begins with after ASCII blanks: sign, digits, fraction and an
// exponent that has digits, the longest such prefix; 0 when there is none. Any locale.
double ToNumber(const Text& text);
// ToNumber truncated toward zero, clamped to the int range.
int ToInteger(const Text& text);
// Reads YYYY-MM-DD[ HH:MM[:SS]], YYYY/M/D[ H:M[:S]] and YYYY年M月D日[ H:M[:S]] with a four-digit
// year, blanks allowed around; anything else, or an impossible date, gives the zero date-time.
DateTime ToDateTime(std::string_view text);
// The same forms; nothing for a text that ToDateTime cannot read, so that an unreadable text is
// told apart from one that names the zero date-time.
std::optional<DateTime> ReadDateTime(std::string_view text);
bool IsValidDateTime(const DateTime& value);

int GetYear(const DateTime& value);
int GetMonth(const DateTime& value);
int GetDay(const DateTime& value);
int GetHour(const DateTime& value);
int GetMinute(const DateTime& value);
int GetSecond(const DateTime& value);

DateTime GetCurrentDateTime();
std::int64_t GetTickMs();  // milliseconds of a steady clock

// Tests replace the wall clock; an empty function restores the real one.
void SetClockForTests(std::function<DateTime()> clock);
