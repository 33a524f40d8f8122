/*
 * Finds the colour-table entry closest to a colour by a linear scan, optionally skipping a set of
 * excluded values.
 */
#include "core/image/nearest_colour.h"

#include <limits>

namespace orvel {

namespace {

int Nearest(const Palette& table, int count, Rgb colour, const LevelSet* excluded) {
    // A LevelSet holds 256 bits, so a larger v would index past its eight words.
    if (count > 256) count = 256;
    int best = -1;
    int bestDist = std::numeric_limits<int>::max();
    for (int v = 0; v < count; ++v) {
        if (excluded && LevelInSet(*excluded, v)) continue;
        const Rgb c = table[v];
        const int dr = c.r - colour.r, dg = c.g - colour.g, db = c.b - colour.b;
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest v on a tie: distances 9, 4, 4 pick value 1.
        if (d < bestDist) {
            bestDist = d;
            best = v;
        }
    }
    return best;
}

}  // namespace

int NearestPixelValue(const Palette& table, int count, Rgb colour) {
    return Nearest(table, count, colour, nullptr);
}

int NearestPixelValue(const Palette& table, int count, Rgb colour, const LevelSet& excluded) {
    return Nearest(table, count, colour, &excluded);
}

}  // namespace orvel
