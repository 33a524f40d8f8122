#pragma once
// The five one-bit planes of an image: overlays 1 … 4 (index 0 … 3) and the hidden scratch
// plane (index 4). Pixel coordinates are image pixels, y from the bottom row.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/image/dib.h"
#include "core/image/palette.h"

namespace orvel {

inline constexpr int kOverlayCount = 5;      ///< planes per image, the scratch plane included
inline constexpr int kUserOverlayCount = 4;  ///< overlays the user sees
inline constexpr int kScratchPlane = 4;

/// Bounding box of what was drawn; xMin = −1 means none (users take the whole image).
struct OverlayExtent {
    int16_t xMin = -1, xMax = -1, yMin = -1, yMax = -1;
    bool none() const { return xMin == -1; }
    bool operator==(const OverlayExtent&) const = default;
};

/// A 256-bit set of grey levels: level v is in the set when bit (v AND 31) of word (v >> 5)
/// is 1.
using LevelSet = std::array<uint32_t, 8>;
inline bool LevelInSet(const LevelSet& s, int v) {
    return (s[v >> 5] >> (v & 31)) & 1u;
}
inline void SetLevel(LevelSet& s, int v, bool on) {
    if (on)
        s[v >> 5] |= 1u << (v & 31);
    else
        s[v >> 5] &= ~(1u << (v & 31));
}

struct OverlayPlane {
    Dib bitmap;                    ///< the plane's 1-bit bitmap; null = the plane does not exist
    int16_t displayed = 0;         ///< drawn over the image (meaningful while bitmap exists)
    LevelSet thresholdLevels{};    ///< levels the plane was last thresholded with
    ColorRef rgbColor = 0;         ///< the plane's colour; table entry 1 carries it, entry 0 black
    int16_t fromThreshold = 0;     ///< produced by thresholding
    int16_t annotationTarget = 0;  ///< chosen as the annotation target
    std::vector<uint8_t> auxiliary;  ///< auxiliary slot: only cropping copies it
    int16_t modified = 0;            ///< changed since the image was saved or loaded
    OverlayExtent rcExtent;

    bool created() const { return !bitmap.null(); }
};

/// Default colour of plane `index`: red, green, blue, yellow, and white for the scratch plane.
ColorRef DefaultOverlayColor(int index);

/// The five planes of a new image record, in their initial state.
std::array<OverlayPlane, kOverlayCount> InitialOverlayPlanes();

}  // namespace orvel
