#pragma once
// The 64-bit word a dense numeric column keeps for each cell. Any real number stands for
// itself; a cell that holds no number is a quiet NaN whose payload tells what it is instead,
// so a column of numbers costs eight bytes a row and "Undefined" (a measurement that could
// not be made, the common non-number) needs no text of its own.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace orvel::cell_word {

inline constexpr uint64_t kQuietNan = 0x7FF8000000000000ULL;
inline constexpr uint64_t kEmptyBits = kQuietNan;
inline constexpr uint64_t kUndefinedBits = kQuietNan | 1;
/// The text itself lives beside the column, keyed by row.
inline constexpr uint64_t kTextBits = kQuietNan | 2;
inline constexpr std::string_view kUndefinedText = "Undefined";

inline double Word(uint64_t bits) {
    return std::bit_cast<double>(bits);
}
inline bool Holds(double word, uint64_t bits) {
    return std::bit_cast<uint64_t>(word) == bits;
}
inline bool IsNumber(double word) {
    return !std::isnan(word);
}
/// The word for a written number: every NaN a calculation makes is a missing value,
/// whatever its payload.
inline double NumberWord(double value) {
    return std::isnan(value) ? Word(kUndefinedBits) : value;
}

}  // namespace orvel::cell_word
