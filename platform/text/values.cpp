/*
 * Converts numbers, logicals, byte strings and date-times to and from texts without any locale,
 * and supplies the clock. FormatDouble writes numbers from a 15-significant-digit scientific form,
 * and ToNumber scans the longest numeric prefix itself, handing only long or exponent-bearing
 * forms to from_chars. ReadDateTime scans dates with ReadNumber and ReadLiteral moving a shared
 * cursor, then IsValidDateTime checks the ranges. The wall clock goes through a replaceable
 * function guarded by a mutex.
 */
#include "platform/text/values.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string_view>
#include <utility>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Text Padded(int value, std::size_t width) {
    // Negated in long long so INT_MIN cannot overflow; Padded(-5, 4) gives "-0005", and wider
    // numbers are never cut.
    Text digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// Formats 15 significant digits ourselves: printf-style formatting follows the process locale,
// which a desktop session may set to a decimal comma.
Text FormatDouble(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    char buffer[64];
    // Precision 14 after the point means 15 significant digits: 123.45 becomes
    // "1.23450000000000e+02".
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = scientific.find('e');
    Text digits;
    for (char c : scientific.substr(0, e))
        if (IsDigit(c)) digits += c;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) return "0";  // -0 as well

    std::string_view exponentText = scientific.substr(e + 1);
    // The scientific form always signs its exponent, so one character is skipped before the digits
    // are read.
    const bool negativeExponent = exponentText.front() == '-';
    exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (negativeExponent) exponent = -exponent;

    Text result = value < 0 ? "-" : "";
    const auto count = static_cast<int>(digits.size());
    // 123.45 has digits "12345" and exponent 2, so the point goes after three digits; 1.2e-5 gives
    // "0.000012", and 1e15 falls to the exponent form "1e+15".
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            result += "0." + Text(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else if (count <= exponent + 1) {
            // Every digit lies before the point: 1200 is digits "12" with exponent 3, padded to
            // "1200".
            result += digits + Text(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            const auto point = static_cast<std::size_t>(exponent + 1);
            result += digits.substr(0, point) + "." + digits.substr(point);
        }
    } else {
        result += digits.substr(0, 1);
        if (count > 1) result += "." + digits.substr(1);
        // 1e-6 gives "1e-06".
        result += (exponent < 0 ? "e-" : "e+") + Padded(std::abs(exponent), 2);
    }
    return result;
}

// Reads a run of 1..maxDigits digits.
bool ReadNumber(std::string_view text, std::size_t& at, std::size_t minDigits,
                std::size_t maxDigits, int& out) {
    // Reads at most maxDigits, so a year field takes "1234" from "12345"; at moves only on
    // success.
    std::size_t end = at;
    while (end < text.size() && end - at < maxDigits && IsDigit(text[end])) ++end;
    if (end - at < minDigits) return false;
    out = 0;
    for (; at < end; ++at) out = out * 10 + (text[at] - '0');
    return true;
}

bool ReadLiteral(std::string_view text, std::size_t& at, std::string_view literal) {
    if (text.substr(at, literal.size()) != literal) return false;
    at += literal.size();
    return true;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 1900 is not leap, 2000 is. month must be 1..12, which IsValidDateTime tests before calling.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::mutex g_clockMutex;
std::function<DateTime()> g_clock;

}  // namespace

Text ToText(int value) { return std::to_string(value); }
Text ToText(long value) { return std::to_string(value); }
Text ToText(long long value) { return std::to_string(value); }
Text ToText(double value) { return FormatDouble(value); }
Text ToText(bool value) { return value ? "真" : "假"; }

Text ToText(const DateTime& value) {
    // Every valid date-time in one pass; a list of a large ledger formats one a row.
    if (IsValidDateTime(value)) {
        // A valid value has a four-digit year and two-digit fields, so 19 bytes suffice.
        char buffer[19];
        const auto put = [&buffer](std::size_t at, int number, std::size_t width) {
            for (std::size_t i = width; i-- > 0; number /= 10) {
                buffer[at + i] = static_cast<char>('0' + number % 10);
            }
        };
        put(0, value.year, 4);
        buffer[4] = '-';
        put(5, value.month, 2);
        buffer[7] = '-';
        put(8, value.day, 2);
        if (value.hour == 0 && value.minute == 0 && value.second == 0) return Text(buffer, 10);
        buffer[10] = ' ';
        put(11, value.hour, 2);
        buffer[13] = ':';
        put(14, value.minute, 2);
        buffer[16] = ':';
        put(17, value.second, 2);
        return Text(buffer, 19);
    }
    // Values that fail the check, such as a negative or five-digit year, are padded without
    // truncation and keep their signs.
    Text text = Padded(value.year, 4) + "-" + Padded(value.month, 2) + "-" + Padded(value.day, 2);
    if (value.hour != 0 || value.minute != 0 || value.second != 0)
        text += " " + Padded(value.hour, 2) + ":" + Padded(value.minute, 2) + ":" +
                Padded(value.second, 2);
    return text;
}

Text ToText(const Bytes& value) {
    Text text;
    for (std::uint8_t byte : value) {
        // Stops at the first zero byte, since a text holds none.
        if (byte == 0) break;
        text += static_cast<char>(byte);
    }
    return text;
}

Text ToText(const Text& value) { return value; }
Text ToText(const char* value) { return value == nullptr ? Text() : Text(value); }

double ToNumber(const Text& text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

    const std::size_t integerStart = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    const std::string_view integer(text.data() + integerStart, at - integerStart);
    std::string_view fraction;
    if (at < text.size() && text[at] == '.') {
        std::size_t end = at + 1;
        while (end < text.size() && IsDigit(text[end])) ++end;
        fraction = std::string_view(text.data() + at + 1, end - at - 1);
        // A "." with no digit on either side is not taken, so "." gives 0, while "5." reads 5.
        if (!integer.empty() || !fraction.empty()) at = end;
    }
    if (integer.empty() && fraction.empty()) return 0;

    bool negativeExponent = false;
    std::string_view exponent;
    // An "e" with no digits after it leaves exponent empty and is ignored, so "3e" reads 3.
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t end = at + 1;
        if (end < text.size() && (text[end] == '+' || text[end] == '-'))
            negativeExponent = text[end++] == '-';
        const std::size_t digitsStart = end;
        while (end < text.size() && IsDigit(text[end])) ++end;
        exponent = std::string_view(text.data() + digitsStart, end - digitsStart);
    }

    // Up to 15 digits without an exponent are read at once: the digits as a whole number and the
    // power of ten are both exact doubles, and one division rounds as the full parse does.
    if (exponent.empty() && integer.size() + fraction.size() <= 15) {
        static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        std::uint64_t digits = 0;
        for (const char c : integer) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        for (const char c : fraction) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        // "12.5" gives digits 125 and one fraction digit, so 125 / 1e1 = 12.5.
        const double value = static_cast<double>(digits) / kPowersOfTen[fraction.size()];
        return negative ? -value : value;
    }
    // from_chars takes no leading '+', so the rebuilt form carries no sign; it is applied at the
    // end.
    Text plain = integer.empty() ? Text("0") : Text(integer);
    if (!fraction.empty()) plain += "." + Text(fraction);
    if (!exponent.empty()) plain += (negativeExponent ? "e-" : "e") + Text(exponent);
    double value = 0;
    const auto parsed = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: decide which by the decimal magnitude.
        const std::size_t significant = integer.find_first_not_of('0');
        // Decimal position of the first significant digit: 3 for "123", -2 for "0.001". Adding the
        // exponent, "1e400" gives 401, a positive magnitude and so HUGE_VAL; "0.001e-400" gives
        // -402 and 0.
        long long magnitude = significant == std::string_view::npos
                                  ? -static_cast<long long>(fraction.find_first_not_of('0'))
                                  : static_cast<long long>(integer.size() - significant);
        long long exponentValue = 0;
        // The cap keeps a very long exponent from overflowing long long.
        for (char c : exponent) exponentValue = std::min(exponentValue * 10 + (c - '0'), 1000000LL);
        magnitude += negativeExponent ? -exponentValue : exponentValue;
        value = magnitude > 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

int ToInteger(const Text& text) {
    // "-3.9" gives -3 and "1e20" gives INT_MAX; clamping comes before the cast to int.
    const double value = std::trunc(ToNumber(text));
    if (std::isnan(value)) return 0;
    if (value <= INT_MIN) return INT_MIN;
    if (value >= INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

DateTime ToDateTime(std::string_view text) { return ReadDateTime(text).value_or(DateTime{}); }

std::optional<DateTime> ReadDateTime(std::string_view text) {
    // Most dates come without blanks around them and need no trimmed copy.
    const bool bare = !text.empty() && IsDigit(text.front()) && IsDigit(text.back());
    // TrimBlanks also strips full-width blanks, so trimming is skipped only when both ends are
    // digits.
    const Text trimmed = bare ? Text() : TrimBlanks(Text(text));
    const std::string_view s = bare ? text : std::string_view(trimmed);
    std::size_t at = 0;
    DateTime value;
    if (!ReadNumber(s, at, 4, 4, value.year)) return {};
    // The common separators first: a list reads a date a row.
    if (at < s.size() && (s[at] == '-' || s[at] == '/')) {
        const char separator = s[at++];
        // The second separator must equal the first, so a text mixing '-' and '/' is rejected.
        if (!ReadNumber(s, at, 1, 2, value.month) || at >= s.size() || s[at++] != separator ||
            !ReadNumber(s, at, 1, 2, value.day))
            return {};
    } else if (ReadLiteral(s, at, "年")) {
        if (!ReadNumber(s, at, 1, 2, value.month) || !ReadLiteral(s, at, "月") ||
            !ReadNumber(s, at, 1, 2, value.day) || !ReadLiteral(s, at, "日"))
            return {};
    } else {
        return {};
    }
    // After the date only a blank may follow, then hour:minute.
    if (at < s.size()) {
        if (s[at] != ' ') return {};
        while (at < s.size() && s[at] == ' ') ++at;
        if (!ReadNumber(s, at, 1, 2, value.hour) || !ReadLiteral(s, at, ":") ||
            !ReadNumber(s, at, 1, 2, value.minute))
            return {};
        // A colon demands seconds; without one, seconds stay 0.
        if (ReadLiteral(s, at, ":") && !ReadNumber(s, at, 1, 2, value.second)) return {};
        if (at != s.size()) return {};
    }
    // Impossible days, such as 31 in a 30-day month, are caught only here.
    if (!IsValidDateTime(value)) return {};
    return value;
}

bool IsValidDateTime(const DateTime& value) {
    return value.year >= 1 && value.year <= 9999 && value.month >= 1 && value.month <= 12 &&
           value.day >= 1 && value.day <= DaysInMonth(value.year, value.month) && value.hour >= 0 &&
           value.hour <= 23 && value.minute >= 0 && value.minute <= 59 && value.second >= 0 &&
           value.second <= 59;
}

int GetYear(const DateTime& value) { return value.year; }
int GetMonth(const DateTime& value) { return value.month; }
int GetDay(const DateTime& value) { return value.day; }
int GetHour(const DateTime& value) { return value.hour; }
int GetMinute(const DateTime& value) { return value.minute; }
int GetSecond(const DateTime& value) { return value.second; }

DateTime GetCurrentDateTime() {
    // The clock is copied under the lock and called outside it, so a clock that calls
    // SetClockForTests does not deadlock.
    std::function<DateTime()> clock;
    {
        std::lock_guard lock(g_clockMutex);
        clock = g_clock;
    }
    if (clock) return clock();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_sec may be 60 on a leap second; clamping keeps the result valid.
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
}

std::int64_t GetTickMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetClockForTests(std::function<DateTime()> clock) {
    std::lock_guard lock(g_clockMutex);
    // An empty function makes GetCurrentDateTime read the system time again.
    g_clock = std::move(clock);
}
