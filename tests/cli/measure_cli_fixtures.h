/*
 * Builds matching test inputs from one list of discs, so measured results can be compared with
 * known positions and radii. WriteCellFiles draws the discs into an image and a plane and saves
 * both through WriteBmp; Lines splits a command's output for checking.
 */
#pragma once
// Files for the measuring commands' tests: a synthetic cell image and its plane as BMP.

#include <cmath>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/file_util.h"
#include "image/dib.h"

namespace orvel::test {

// Puts the 14-byte BMP file header before the DIB bytes; header fields not set here stay zero.
inline void WriteBmp(const std::string& path, const Dib& d) {
    std::vector<uint8_t> file(14 + d.bytes().size());
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(&file[2], static_cast<uint32_t>(file.size()));
    PutLe32(&file[10], static_cast<uint32_t>(14 + d.bitsOffset()));
    std::copy(d.bytes().begin(), d.bytes().end(), file.begin() + 14);
    WriteFileAtomic(path, file);
}

struct Cell {
    int cx, cy, r;
};
/// Dark round cells on a bright background (64 × 48), and the plane of the cells.
inline const std::vector<Cell>& Cells() {
    // The discs lie inside the image and do not touch, so they form four separate regions.
    static const std::vector<Cell> cells = {{12, 10, 5}, {40, 12, 7}, {20, 32, 6}, {50, 36, 4}};
    return cells;
}

inline void WriteCellFiles(const std::string& image, const std::string& plane) {
    Dib img = DibCreate(64, 48, 8), pl = DibCreate(64, 48, 1);
    MaskPrepare(pl);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            int level = 200;
            for (const Cell& c : Cells())
                if ((x - c.cx) * (x - c.cx) + (y - c.cy) * (y - c.cy) <= c.r * c.r) {
                    // One test sets both the level and the plane bit, so the two files agree pixel
                    // for pixel.
                    level = 60;
                    pl.plane().set(x, y, true);
                }
            img.row(y)[x] = static_cast<uint8_t>(level);
        }
    WriteBmp(image, img);
    WriteBmp(plane, pl);
}

// A final line break adds no empty line, but empty lines inside are kept: "a\n\nb\n" gives a, an
// empty string and b.
inline std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace orvel::test
