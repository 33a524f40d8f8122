#pragma once
// Broken image files shared by the info and convert tests: each is broken in one way and
// must give exit status 1 with a one-line "Image Error" naming the fault.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/io/bmp_fixtures.h"
#include "core/base/bytes.h"
#include "core/image/dib.h"
#include "core/io/tiff_codec.h"

namespace orvel::test {

struct BadImage {
    const char* name;  ///< file name to write it under
    std::vector<uint8_t> bytes;
    const char* says;  ///< part of the expected message
};

inline std::vector<BadImage> BadImageFixtures() {
    std::vector<uint8_t> wide;
    EXPECT_TRUE(EncodeTiff(DibCreate(3, 1, 8), wide).ok());
    bool patched = false;
    // Patch ImageWidth (tag 256) in the first directory to 40000.
    const uint32_t ifd = GetLe32(wide.data() + 4);
    const uint16_t entries = GetLe16(wide.data() + ifd);
    for (uint16_t i = 0; i < entries; ++i) {
        uint8_t* e = wide.data() + ifd + 2 + 12 * i;
        if (GetLe16(e) != 256) continue;
        if (GetLe16(e + 2) == 3)
            PutLe16(e + 8, 40000);
        else
            PutLe32(e + 8, 40000);
        patched = true;
    }
    // Without the patch "wide.tif" would be a good file and its case would test nothing.
    EXPECT_TRUE(patched) << "no ImageWidth tag in the first directory";
    return {
        {"empty.bmp", {}, "the file is empty"},
        {"text.bmp",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
         "not a BMP, TIFF, PNG or JPEG"},
        {"huge.bmp", BuildBmp({.width = 40000, .height = 2, .bits = 24, .pixels = {0, 0, 0, 0}}),
         "at most 32767"},
        {"truncated.bmp",
         BuildBmp(
             {.width = 8, .height = 8, .bits = 8, .table = GreyTable(256), .pixels = {1, 2, 3}}),
         "truncated"},
        {"badrun.rle",
         BuildBmp({.width = 4,
                   .height = 2,
                   .bits = 8,
                   .compression = 1,
                   .table = GreyTable(256),
                   .pixels = {9, 1, 0, 1}}),
         "leaves the row"},
        {"badindex.bmp",
         BuildBmp(
             {.width = 4, .bits = 8, .clrUsed = 2, .table = GreyTable(2), .pixels = {0, 1, 2, 3}}),
         "colour index 2"},
        {"badoffset.bmp",
         [] {
             auto b =
                 BuildBmp({.width = 4, .bits = 8, .table = GreyTable(256), .pixels = {0, 1, 2, 3}});
             PutLe32(b.data() + 10, 99999);
             return b;
         }(),
         "beyond the end of the file"},
        {"damaged.tif", {'I', 'I', 42, 0, 0xF0, 0xFF, 0, 0}, "damaged"},
        {"wide.tif", wide, "at most 32767"},
    };
}

}  // namespace orvel::test
