// Writes the bundled sample images into DIR (default "samples"):
//   cells.bmp, cells.tif      512 x 512 8-bit grey: dark cell-like objects, some with holes,
//                             some touching, some cut by the border, on an uneven bright
//                             background
//   palette.bmp, palette.tif  256 x 256 8-bit palette image
//   colour.bmp, colour.tif    256 x 256 24-bit colour image
//   cells.OV1                 overlay 1 of the cells: the dark cells, grey levels 0 ... 110,
//                             as `orvel-cli threshold samples/cells.tif --range 0-110` makes it
// The output is the same on every run and machine: the random numbers come from a fixed
// generator and are mapped to values by our own arithmetic.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/messages.h"
#include "core/base/progress.h"
#include "core/base/prompter.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"
#include "core/overlay/threshold.h"

namespace {

using namespace orvel;

// A small fixed generator (SplitMix64), so that samples never depend on a library's
// distributions.
class Random {
  public:
    explicit Random(uint64_t seed) : s_(seed) {}
    uint64_t Next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(Next() >> 11) / 9007199254740992.0;
    }

  private:
    uint64_t s_;
};

struct Cell {
    double cx, cy, rx, ry, angle;
    double hole;   // hole radius as a fraction of the cell's radius (0 = none)
    double level;  // grey level of the cell body
};

uint8_t Clamp(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

Dib MakeCells() {
    constexpr int kSide = 512;
    Random rnd(20261221);
    std::vector<Cell> cells;
    auto fits = [&](double x, double y, double r) {
        for (const Cell& c : cells)
            if (std::hypot(c.cx - x, c.cy - y) < r + std::max(c.rx, c.ry) + 6) return false;
        return true;
    };
    // Cells cut by each border.
    const double border[][2] = {{-4, 140}, {kSide + 3, 330}, {260, -5}, {120, kSide + 4}, {-2, -3}};
    for (const auto& b : border)
        cells.push_back({b[0], b[1], rnd.Uniform(18, 26), rnd.Uniform(14, 22), rnd.Uniform(0, 3.14),
                         0, rnd.Uniform(55, 85)});
    // Free cells, every fourth with a hole.
    for (int tries = 0; cells.size() < 40 && tries < 4000; ++tries) {
        const double r = rnd.Uniform(11, 24);
        const double x = rnd.Uniform(30, kSide - 30), y = rnd.Uniform(30, kSide - 30);
        if (!fits(x, y, r)) continue;
        const bool hole = cells.size() % 4 == 1;
        cells.push_back({x, y, r, r * rnd.Uniform(0.65, 0.95), rnd.Uniform(0, 3.14),
                         hole ? rnd.Uniform(0.3, 0.45) : 0, rnd.Uniform(45, 90)});
    }
    // Touching pairs: a partner set against a few of the cells.
    const size_t firstFree = std::size(border);
    for (size_t i = firstFree; i < firstFree + 15 && i < cells.size(); i += 3) {
        const Cell c = cells[i];
        const double a = rnd.Uniform(0, 6.28), r = rnd.Uniform(10, 16);
        const double d = std::min(c.rx, c.ry) * 0.95 + r * 0.8;  // overlapping a little
        cells.push_back({c.cx + d * std::cos(a), c.cy + d * std::sin(a), r, r * 0.85, a, 0,
                         rnd.Uniform(50, 80)});
    }

    Dib dib = DibCreate(kSide, kSide, 8);
    View8 v = dib.view8();
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Uneven illumination: brighter in the upper left, a soft fall-off to the corners.
            const double nx = x / double(kSide) - 0.5, ny = y / double(kSide) - 0.5;
            double g = 210 + 40 * (0.6 * ny - 0.4 * nx) - 100 * (nx * nx + ny * ny) +
                       4 * std::sin(x * 0.05) * std::cos(y * 0.043);
            for (const Cell& c : cells) {
                const double dx = x - c.cx, dy = y - c.cy;
                if (std::abs(dx) > c.rx + 3 && std::abs(dy) > c.rx + 3) continue;
                const double ca = std::cos(c.angle), sa = std::sin(c.angle);
                const double u = (dx * ca + dy * sa) / c.rx, w = (-dx * sa + dy * ca) / c.ry;
                const double r = std::sqrt(u * u + w * w);
                // Soft edge over about two pixels, darker rim, a hole showing the background.
                const double edge = std::clamp((1 - r) * c.rx / 2 + 0.5, 0.0, 1.0);
                if (edge <= 0) continue;
                double body = c.level + 25 * r * r;
                if (c.hole > 0) {
                    const double inside = std::clamp((r - c.hole) * c.rx / 2 + 0.5, 0.0, 1.0);
                    body = inside * body + (1 - inside) * g;
                }
                g = edge * std::min(body, g) + (1 - edge) * g;
            }
            g += rnd.Uniform(-6, 6);
            v.at(x, y) = Clamp(g);
        }
    }
    return dib;
}

Dib MakePalette() {
    constexpr int kSide = 256;
    Dib dib = DibCreate(kSide, kSide, 8);
    Palette p;
    for (int i = 0; i < 256; ++i) {  // a smooth hue wheel
        const double h = i / 256.0 * 6.283185307179586;
        p[i] = {Clamp(127.5 + 127.5 * std::cos(h)), Clamp(127.5 + 127.5 * std::cos(h - 2.0944)),
                Clamp(127.5 + 127.5 * std::cos(h + 2.0944))};
    }
    dib.setPalette(p);
    View8 v = dib.view8();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double r = std::hypot(x - 128.0, y - 128.0);
            v.at(x, y) = static_cast<uint8_t>(
                static_cast<int>(r * 3 + std::atan2(y - 128.0, x - 128.0) * 20) & 255);
        }
    return dib;
}

Dib MakeColour() {
    constexpr int kSide = 256;
    Dib dib = DibCreate(kSide, kSide, 24);
    View24 v = dib.view24();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            Bgr& px = v.at(x, y);
            px = {static_cast<uint8_t>(255 - x), static_cast<uint8_t>(y), static_cast<uint8_t>(x)};
            if (std::hypot(x - 90.0, y - 160.0) < 40) px = {30, 200, 240};    // a yellow disc
            if (x > 150 && x < 220 && y > 40 && y < 110) px = {200, 60, 40};  // a blue square
        }
    return dib;
}

bool Save(const std::string& dir, const std::string& name, const Dib& dib) {
    ImageFileRequest req;
    req.path = dir + "/" + name;
    req.dib = dib;
    if (Status s = ImageFileSave(req); !s) {
        std::fprintf(stderr, "orvel-make-samples: %s\n", StatusText(s).c_str());
        return false;
    }
    std::printf("wrote %s\n", req.path.c_str());
    return true;
}

// The side file beside the cells, so that the program shows them in red at once.
bool SaveCellsOverlay(const std::string& dir, const Dib& cells) {
    ImageRecord record = CreateImageRecord(dir + "/cells.tif");
    record.SetImage(Dib(cells));
    record.planes[0].thresholdLevels = LevelSetFromRanges({{0, 110}});
    SilentPrompter prompter;
    NullProgress progress;
    const std::string path = dir + "/cells.OV1";
    Status s = BuildThresholdOverlay(record, 0, prompter, progress);
    if (s) s = WritePlaneFile(path, record.planes[0].bitmap);
    if (!s) {
        std::fprintf(stderr, "orvel-make-samples: %s\n", StatusText(s).c_str());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "samples";
    const Dib cells = MakeCells(), palette = MakePalette(), colour = MakeColour();
    bool ok = true;
    for (const char* ext : {"bmp", "tif"}) {
        ok = Save(dir, std::string("cells.") + ext, cells) && ok;
        ok = Save(dir, std::string("palette.") + ext, palette) && ok;
        ok = Save(dir, std::string("colour.") + ext, colour) && ok;
    }
    ok = SaveCellsOverlay(dir, cells) && ok;
    return ok ? 0 : 1;
}
