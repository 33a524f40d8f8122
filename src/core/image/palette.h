#pragma once
// Colours and 256-entry palettes (a lookup table, a DIB's colour table).

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvel {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    constexpr bool operator==(const Rgb&) const = default;
};

/// A colour reference 0x00BBGGRR.
using ColorRef = uint32_t;
constexpr ColorRef MakeColorRef(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) |
           (static_cast<ColorRef>(b) << 16);
}
constexpr Rgb ToRgb(ColorRef c) {
    return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
            static_cast<uint8_t>((c >> 16) & 0xFF)};
}
constexpr ColorRef ToColorRef(Rgb c) { return MakeColorRef(c.r, c.g, c.b); }

/// A palette-index colour reference (0x01000000 + index) as pixel values may carry it.
constexpr uint32_t kPaletteIndexFlag = 0x01000000;

/// A 256-entry palette value. Entries past a table's real length are black.
struct Palette {
    std::array<Rgb, 256> entries{};
    constexpr Rgb& operator[](int i) { return entries[static_cast<size_t>(i)]; }
    constexpr const Rgb& operator[](int i) const { return entries[static_cast<size_t>(i)]; }
    bool operator==(const Palette&) const = default;

    /// Black to white, entry i = (i, i, i).
    static Palette Gray();
};

/// A grey ramp from black to white of `count` entries repeated `cycles` times over the
/// table (count ≤ 256; entries beyond count are black).
Palette GrayLogPalette(int cycles, int count = 256);

/// A new palette with the same entries.
inline Palette CopyPalette(const Palette& p) { return p; }

}  // namespace orvel
