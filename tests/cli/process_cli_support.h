#pragma once
// BMP fixtures for the processing commands' tests, written and read with the program's own
// codec; rows are given top row first as they look on the screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/file_util.h"
#include "core/base/messages.h"
#include "core/image/dib.h"
#include "core/io/bmp_codec.h"
#include "core/io/image_file.h"

namespace orvel::test {

inline void WriteBmp(const std::string& path, const Dib& d) {
    ASSERT_TRUE(WriteFileAtomic(path, EncodeBmp(d)).ok()) << path;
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
    Dib d;
    const Status st = ReadImage(path, d);
    EXPECT_TRUE(st.ok()) << path << ": " << StatusText(st);
    return d;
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
