#pragma once
// Helpers of the word-at-a-time plane loops (internal to the overlay operations).
//
// A plane row read as big-endian 64-bit words keeps the pixel order: pixel x is bit
// 63 − (x mod 64) of word x / 64, so shifting a whole row by one pixel is a word shift with
// a carry between words.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvel::planewords {

inline int WordsPerRow(int width) {
    return (width + 63) / 64;
}

/// Bits of the last meaningful word of a row (all ones for a full word).
inline uint64_t TailMask(int width) {
    const int r = width & 63;
    return r == 0 ? ~uint64_t{0} : ~uint64_t{0} << (64 - r);
}

/// Reads `bytes` bytes of a plane row into big-endian words (missing bytes 0).
inline void LoadRow(const uint8_t* row, size_t bytes, uint64_t* words, int count) {
    const int full = static_cast<int>(bytes / 8) < count ? static_cast<int>(bytes / 8) : count;
    for (int i = 0; i < full; ++i) {
        uint64_t w;
        std::memcpy(&w, row + static_cast<size_t>(i) * 8, 8);
        words[i] = __builtin_bswap64(w);
    }
    for (int i = full; i < count; ++i) {
        uint8_t b[8] = {};
        const size_t at = static_cast<size_t>(i) * 8;
        const size_t n = at + 8 <= bytes ? 8 : (at < bytes ? bytes - at : 0);
        std::memcpy(b, row + at, n);
        uint64_t w;
        std::memcpy(&w, b, 8);
        words[i] = __builtin_bswap64(w);
    }
}

/// Writes the words back as `bytes` bytes of a plane row.
inline void StoreRow(const uint64_t* words, int count, uint8_t* row, size_t bytes) {
    const int full = static_cast<int>(bytes / 8) < count ? static_cast<int>(bytes / 8) : count;
    for (int i = 0; i < full; ++i) {
        const uint64_t w = __builtin_bswap64(words[i]);
        std::memcpy(row + static_cast<size_t>(i) * 8, &w, 8);
    }
    for (int i = full; i < count; ++i) {
        const uint64_t w = __builtin_bswap64(words[i]);
        const size_t at = static_cast<size_t>(i) * 8;
        const size_t n = at + 8 <= bytes ? 8 : (at < bytes ? bytes - at : 0);
        std::memcpy(row + at, &w, n);
    }
}

}  // namespace orvel::planewords
