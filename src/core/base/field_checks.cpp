/*
 * Turns the text of an input field into a checked number, or into no value when the text is not
 * acceptable. The parsers ParseFieldInteger and ParseFieldReal do the work and stay silent; the
 * checks add range limits on top. Each check also has an overload with a Prompter, which runs the
 * silent one and passes its result through Warn to show a message on failure. Empty or blank text
 * yields no value throughout.
 */
#include "core/base/field_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/base/messages.h"
#include "core/base/prompter.h"

namespace orvel {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Passes the value through unchanged and shows the warning only when it is missing. A warningId of
// 0 keeps a failure silent, and `where` carries the location given by the caller into the message
// box.
template <class T>
std::optional<T> Warn(Prompter& prompter, std::optional<T> value, int warningId,
                      std::source_location where) {
    if (!value && warningId != 0)
        MessageBoxById(prompter, warningId, kButtonOk | kIconWarning, {}, kAppTitle, where);
    return value;
}

}  // namespace

std::optional<int32_t> ParseFieldInteger(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    // Accumulate the magnitude in 64 bits and stop as soon as it cannot fit any more.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    for (char c : s) {
        if (!IsDigit(c)) return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Testing after every digit keeps the magnitude far below the 64-bit limit however long
        // the text is. "-2147483648" is accepted, "2147483648" is not.
        if (magnitude > limit) return std::nullopt;
    }
    // Negated while still 64 bits wide, since the magnitude of INT32_MIN does not fit in 32 bits.
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::optional<double> ParseFieldReal(std::string_view text) {
    const std::string_view s = Trim(text);
    // Validate the shape first so the parser never sees a form we do not accept (hexadecimal,
    // "inf", "nan") and the "d" exponent of older data is understood.
    std::string normal;
    normal.reserve(s.size());
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') normal += '-';  // from_chars takes no "+"
        ++i;
    }
    int mantissaDigits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            ++mantissaDigits;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        normal += s[i];
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (mantissaDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        // All exponent letters are rewritten to "e", so "1.5D+3" reaches the parser as "1.5e+3"
        // and gives 1500. A letter without digits after it, as in "2e", is refused.
        normal += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) normal += s[i++];
        int exponentDigits = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i, ++exponentDigits) normal += s[i];
        if (exponentDigits == 0) return std::nullopt;
    }
    // Whatever the scan did not consume makes the field invalid, such as a second point or a unit.
    if (i != s.size()) return std::nullopt;

    // from_chars ignores the C locale, so a program whose locale writes "," still reads ".".
    double value = 0;
    const char* first = normal.data();
    const char* last = first + normal.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // The shape is already right here; this catches values that a double cannot hold, such as
    // "1e999".
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int32_t> CheckIntegerInRange(std::string_view text, int32_t a, int32_t b) {
    const auto value = ParseFieldInteger(text);
    // The limits may come in either order: a = 10 and b = 1 accept 5, and both ends are included.
    if (!value || *value < std::min(a, b) || *value > std::max(a, b)) return std::nullopt;
    return value;
}

std::optional<int32_t> CheckIntegerPresent(std::string_view text) {
    return ParseFieldInteger(text);
}

std::optional<double> CheckRealPresent(std::string_view text) {
    return ParseFieldReal(text);
}

std::optional<int32_t> CheckIntegerInRange(Prompter& prompter, std::string_view text, int32_t a,
                                           int32_t b, int warningId, std::source_location where) {
    return Warn(prompter, CheckIntegerInRange(text, a, b), warningId, where);
}

std::optional<int32_t> CheckIntegerPresent(Prompter& prompter, std::string_view text, int warningId,
                                           std::source_location where) {
    return Warn(prompter, CheckIntegerPresent(text), warningId, where);
}

std::optional<double> CheckRealPresent(Prompter& prompter, std::string_view text, int warningId,
                                       std::source_location where) {
    return Warn(prompter, CheckRealPresent(text), warningId, where);
}

}  // namespace orvel
