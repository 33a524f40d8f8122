#pragma once
// Small 8-bit fixtures written as they look on the screen: the first row given is the top
// row, which is the bitmap's last row (rows are stored from the bottom).

#include <cstdint>
#include <vector>

#include "core/image/dib.h"

namespace orvel::test {

using Rows = std::vector<std::vector<int>>;

inline Dib GrayImage(const Rows& topFirst) {
    const int h = static_cast<int>(topFirst.size());
    const int w = static_cast<int>(topFirst[0].size());
    Dib d = DibCreate(w, h, 8);
    for (int i = 0; i < h; ++i)
        for (int x = 0; x < w; ++x)
            d.row(h - 1 - i)[x] =
                static_cast<uint8_t>(topFirst[static_cast<size_t>(i)][static_cast<size_t>(x)]);
    return d;
}

inline Rows PixelRows(const Dib& d) {
    Rows out(static_cast<size_t>(d.height()), std::vector<int>(static_cast<size_t>(d.width())));
    for (int i = 0; i < d.height(); ++i)
        for (int x = 0; x < d.width(); ++x)
            out[static_cast<size_t>(i)][static_cast<size_t>(x)] = d.row(d.height() - 1 - i)[x];
    return out;
}

inline Dib UniformImage(int w, int h, int v) {
    Dib d = DibCreate(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.row(y)[x] = static_cast<uint8_t>(v);
    return d;
}

/// Deterministic pseudo-random pixels (xorshift), so failures reproduce.
inline Dib NoiseImage(int w, int h, uint32_t seed) {
    Dib d = DibCreate(w, h, 8);
    uint32_t s = seed ? seed : 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            d.row(y)[x] = static_cast<uint8_t>(s >> 24);
        }
    return d;
}

}  // namespace orvel::test
