#include "core/image/palette.h"

namespace orvel {

Palette Palette::Gray() {
    Palette p;
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        p[i] = {v, v, v};
    }
    return p;
}

Palette GrayLogPalette(int cycles, int count) {
    Palette p;
    if (count < 1) return p;
    if (count > 256) count = 256;
    if (cycles < 1) cycles = 1;
    for (int i = 0; i < count; ++i) {
        // A ramp over count/cycles entries, repeated; the last entry of each cycle is white.
        const int per = count / cycles > 0 ? count / cycles : 1;
        const int k = i % per;
        const int v = per > 1 ? k * 255 / (per - 1) : 255;
        p[i] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
    }
    return p;
}

}  // namespace orvel
