#pragma once
// Checks of numeric dialog fields, made on OK. Each check reads the field's whole text; the
// value of an accepted field is returned so the dialog stores exactly what was checked.
//
// Every number a person types into a field (dialog boxes, spin boxes, settings values) is read
// by the one rule below, so a value that one field takes is taken by every field of its kind:
// - Blanks (space, tab, line breaks, form feed, vertical tab) around the number are ignored;
//   blanks inside it are not.
// - One optional sign, "+" or "-", directly before the digits.
// - Integers: decimal digits only (no "0x", no digit grouping, no decimal mark); the value must
//   fit 32 signed bits, anything beyond is refused rather than cut or clamped.
// - Reals: digits with at most one "." and at least one digit, then an optional exponent
//   ("e", "E", "d" or "D", an optional sign, digits). The decimal mark is "." in every locale;
//   "," is refused. Infinities, NaNs, hexadecimal forms and values beyond a double are refused.
// - An empty or all-blank field holds no number.
// Ranges are the callers' business (CheckIntegerInRange); a field that may be left empty says
// so itself.

#include <cstdint>
#include <optional>
#include <source_location>
#include <string_view>

namespace orvel {

class Prompter;

/// A signed 32-bit integer: optional white space, an optional "+" or "-", decimal digits,
/// optional white space, and nothing else. Values outside the 32-bit range are rejected.
std::optional<int32_t> ParseFieldInteger(std::string_view text);

/// A real number in decimal notation: optional white space, an optional sign, digits with at
/// most one ".", at least one digit, an optional exponent ("e", "E", "d" or "D", an optional
/// sign and digits), optional white space, and nothing else. Infinities, NaNs, hexadecimal
/// forms and values outside the range of a double are rejected. The decimal mark is always
/// ".", whatever the locale.
std::optional<double> ParseFieldReal(std::string_view text);

/// The integer of `text` when it lies between `a` and `b` inclusive; the bounds may come in
/// either order and are compared as 32-bit values.
std::optional<int32_t> CheckIntegerInRange(std::string_view text, int32_t a, int32_t b);

/// The integer of `text` when it is any parsable integer.
std::optional<int32_t> CheckIntegerPresent(std::string_view text);

/// The real of `text` when its trimmed text parses completely as a real (an empty field is
/// rejected).
std::optional<double> CheckRealPresent(std::string_view text);

/// The same checks, showing the caller's warning `warningId` (with the warning icon) when
/// the field is rejected; a `warningId` of 0 checks silently. The dialog then puts the focus
/// on the field.
std::optional<int32_t> CheckIntegerInRange(
    Prompter& prompter, std::string_view text, int32_t a, int32_t b, int warningId,
    std::source_location where = std::source_location::current());
std::optional<int32_t> CheckIntegerPresent(
    Prompter& prompter, std::string_view text, int warningId,
    std::source_location where = std::source_location::current());
std::optional<double> CheckRealPresent(
    Prompter& prompter, std::string_view text, int warningId,
    std::source_location where = std::source_location::current());

}  // namespace orvel
