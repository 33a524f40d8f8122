#pragma once
// Hand-built BMP files for the codec tests: every field is written explicitly, so a test can
// give exactly the broken value it is about.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/bytes.h"

namespace orvel::test {

struct BmpFields {
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bits = 8;
    uint16_t planes = 1;
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    uint32_t headerSize = 40;     ///< 12 writes the old core header
    std::vector<uint32_t> table;  ///< entries 0x00RRGGBB, as many as given
    std::vector<uint32_t> masks;  ///< written right after the header
    std::vector<uint8_t> pixels;  ///< as stored in the file
    int64_t offBits = -1;         ///< -1: right after the table
    bool fileHeader = true;
};

inline std::vector<uint8_t> BuildBmp(const BmpFields& s) {
    std::vector<uint8_t> h(s.headerSize, 0);
    PutLe32(h.data(), s.headerSize);
    if (s.headerSize == 12) {
        PutLe16(h.data() + 4, static_cast<uint16_t>(s.width));
        PutLe16(h.data() + 6, static_cast<uint16_t>(s.height));
        PutLe16(h.data() + 8, s.planes);
        PutLe16(h.data() + 10, s.bits);
    } else {
        PutLe32(h.data() + 4, static_cast<uint32_t>(s.width));
        PutLe32(h.data() + 8, static_cast<uint32_t>(s.height));
        PutLe16(h.data() + 12, s.planes);
        PutLe16(h.data() + 14, s.bits);
        PutLe32(h.data() + 16, s.compression);
        PutLe32(h.data() + 20, static_cast<uint32_t>(s.pixels.size()));
        PutLe32(h.data() + 32, s.clrUsed);
    }
    for (uint32_t m : s.masks) {
        uint8_t b[4];
        PutLe32(b, m);
        h.insert(h.end(), b, b + 4);
    }
    for (uint32_t c : s.table) {
        h.push_back(static_cast<uint8_t>(c));
        h.push_back(static_cast<uint8_t>(c >> 8));
        h.push_back(static_cast<uint8_t>(c >> 16));
        if (s.headerSize != 12) h.push_back(0);
    }
    const size_t head = s.fileHeader ? 14 : 0;
    std::vector<uint8_t> out(head + h.size() + s.pixels.size(), 0);
    if (s.fileHeader) {
        out[0] = 'B';
        out[1] = 'M';
        PutLe32(out.data() + 2, static_cast<uint32_t>(out.size()));
        PutLe32(out.data() + 10,
                static_cast<uint32_t>(s.offBits >= 0 ? s.offBits
                                                     : 14 + static_cast<int64_t>(h.size())));
    }
    std::copy(h.begin(), h.end(), out.begin() + static_cast<ptrdiff_t>(head));
    std::copy(s.pixels.begin(), s.pixels.end(),
              out.begin() + static_cast<ptrdiff_t>(head + h.size()));
    return out;
}

/// A grey table of `n` entries.
inline std::vector<uint32_t> GreyTable(int n) {
    std::vector<uint32_t> t;
    for (int i = 0; i < n; ++i) {
        const uint32_t g = static_cast<uint32_t>(n > 1 ? i * 255 / (n - 1) : 0);
        t.push_back(g << 16 | g << 8 | g);
    }
    return t;
}

/// With ORVEL_SEED_DIR set, the tests also write their good fixtures there, to refresh the
/// fuzz seed corpora (fuzz/corpus/bmp, fuzz/corpus/tiff).
inline void MaybeSaveSeed(std::string name, const std::vector<uint8_t>& bytes) {
    const char* dir = std::getenv("ORVEL_SEED_DIR");
    if (!dir || !*dir) return;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    const std::string path = std::string(dir) + "/" + name;
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(f.good()) << "seed not written: " << path;
}

}  // namespace orvel::test
