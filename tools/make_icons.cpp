// Draws the program's icon (a cell in a red overlay on a grey field, the design of
// resources/icons/orvel.svg) as PNG files at the sizes desktops look for:
// `orvel-make-icons DIR` writes DIR/<N>x<N>/apps/orvel.png.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/file_util.h"
#include "core/image/dib.h"
#include "core/io/png_codec.h"

namespace {

struct Colour {
    double r, g, b;
};

// The colour at (x, y) in icon units: 0 … 16 from the top left, as in the SVG.
Colour At(double x, double y) {
    const Colour frame{0x20, 0x20, 0x20}, field{0xC0, 0xC0, 0xC0}, cell{0xE0, 0x40, 0x40};
    if (x < 1 || y < 1 || x > 15 || y > 15) return frame;
    const double d = std::hypot(x - 7, y - 7.5);
    if (d <= 3.2) return cell;
    if (d >= 3.8 && d <= 4.8) return frame;  // the cell's wall
    return field;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : ".";
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        orvel::Dib d = orvel::DibCreate(size, size, 24);
        constexpr int kSamples = 4;  // per axis, for smooth edges
        for (int y = 0; y < size; ++y) {
            uint8_t* row = d.row(size - 1 - y);  // rows are stored bottom-up
            for (int x = 0; x < size; ++x) {
                Colour sum{0, 0, 0};
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const double scale = 16.0 / size;
                        const Colour c = At((x + (sx + 0.5) / kSamples) * scale,
                                            (y + (sy + 0.5) / kSamples) * scale);
                        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                    }
                constexpr double n = kSamples * kSamples;
                row[3 * x] = static_cast<uint8_t>(std::lround(sum.b / n));
                row[3 * x + 1] = static_cast<uint8_t>(std::lround(sum.g / n));
                row[3 * x + 2] = static_cast<uint8_t>(std::lround(sum.r / n));
            }
        }
        std::vector<uint8_t> png;
        if (!orvel::EncodePng(d, png).ok()) return 1;
        const std::string n = std::to_string(size);
        const auto out = dir / (n + "x" + n) / "apps";
        std::filesystem::create_directories(out);
        if (!orvel::WriteFileAtomic((out / "orvel.png").string(), png).ok()) {
            std::fprintf(stderr, "orvel-make-icons: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
