#pragma once
// BMP fixtures for the processing commands' tests: written and read with the DIB layer and a
// 14-byte file header, rows given top row first as they look on the screen.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "image/dib.h"

namespace orvel::test {

inline void WriteBmp(const std::string& path, const Dib& d) {
    const auto packed = d.bytes();
    std::vector<uint8_t> file(14 + packed.size());
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file.data() + 2, static_cast<uint32_t>(file.size()));
    PutLe32(file.data() + 10, static_cast<uint32_t>(14 + d.bitsOffset()));
    std::copy(packed.begin(), packed.end(), file.begin() + 14);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

inline void WriteGrayBmp(const std::string& path, const std::vector<std::vector<int>>& topFirst) {
    const int h = static_cast<int>(topFirst.size()), w = static_cast<int>(topFirst[0].size());
    Dib d = DibCreate(w, h, 8);
    for (int i = 0; i < h; ++i)
        for (int x = 0; x < w; ++x)
            d.row(h - 1 - i)[x] =
                static_cast<uint8_t>(topFirst[static_cast<size_t>(i)][static_cast<size_t>(x)]);
    WriteBmp(path, d);
}

inline Dib ReadBmp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)),
                              std::istreambuf_iterator<char>());
    if (data.size() < 14) return {};
    return DibFromMemory(std::span<const uint8_t>(data).subspan(14));
}

/// Pixel rows top first.
inline std::vector<std::vector<int>> Pixels(const Dib& d) {
    std::vector<std::vector<int>> out(static_cast<size_t>(d.height()));
    for (int i = 0; i < d.height(); ++i)
        for (int x = 0; x < d.width(); ++x)
            out[static_cast<size_t>(i)].push_back(d.row(d.height() - 1 - i)[x]);
    return out;
}

/// The bundled sample image, when this checkout has it.
inline std::string SamplePath(const char* name) {
    const std::string p = std::string(ORVEL_SOURCE_DIR) + "/samples/" + name;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return {};
    std::fclose(f);
    return p;
}

}  // namespace orvel::test
