/*
 * Checks how overlay planes are stored beside an image: the side file's name, its exact bytes, and
 * saving, loading and deleting a record's set of files. A plane file is a 1-bit BMP whose colour 1
 * carries the overlay colour, so the ordinary BMP decoder reads it back. The record tests work in
 * a temporary folder and follow the modified flag, which is cleared only for a plane that was
 * really written. Loading must refuse a file that does not match the image's size or is not 1 bit
 * deep.
 */
#include "core/io/overlay_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>
#include "../overlay/plane_fixture.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"
#include "core/io/bmp_codec.h"
#include "temp_dir.h"

namespace orvel {
namespace {

using test::PlaneFromText;
using test::PlaneToText;
using test::TempDir;
// Overlay numbers count from 0 but the extensions from 1, so overlay 3 gives OV4. A dot in a
// folder name does not count as an extension.
TEST(OverlayFileName, LastExtensionOfTheFilePart) {
    EXPECT_EQ(OverlayFileName("/data/CELLS.TIF", 0), "/data/CELLS.OV1");
    EXPECT_EQ(OverlayFileName("/data/A.B.TIF", 3), "/data/A.B.OV4");
    EXPECT_EQ(OverlayFileName("/data/PATH", 1), "/data/PATH.OV2");
    EXPECT_EQ(OverlayFileName("/da.ta/PATH", 0), "/da.ta/PATH.OV1");
}

TEST(PlaneFile, ExactLayout) {
    // 3 × 2, bottom row "#.#", top row ".#.", overlay colour red.
    Dib plane = PlaneFromText({".#.", "#.#"});
    plane.setColor(1, {255, 0, 0});
    const std::vector<uint8_t> bytes = EncodePlaneFile(plane);
    // The pixels start at 14 + 40 + 2·4 = 62, after the two headers and two colours. Each row of 3
    // bits takes one byte and is padded to 4, so the file has 62 + 2·4 = 70 bytes. The leftmost
    // pixel is the highest bit: #.# is 101, or 0xA0.
    const std::vector<uint8_t> expected = {
        'B',  'M', 70, 0, 0, 0, 0,   0, 0, 0, 62, 0, 0, 0,  // file header
        40,   0,   0,  0, 3, 0, 0,   0, 2, 0, 0,  0, 1, 0,
        1,    0,  // size, width, height, planes, bits
        0,    0,   0,  0, 8, 0, 0,   0, 0, 0, 0,  0, 0, 0,
        0,    0,                         // compression, image size, resolution
        2,    0,   0,  0, 0, 0, 0,   0,  // colours used, important
        0,    0,   0,  0, 0, 0, 255, 0,  // black, then red as B G R 0
        0xA0, 0,   0,  0,                // bottom row first: #.#
        0x40, 0,   0,  0,                // top row: .#.
    };
    EXPECT_EQ(bytes, expected);
    Dib back;
    ASSERT_TRUE(DecodeBmp(bytes, back).ok());
    EXPECT_EQ(PlaneToText(back), PlaneToText(plane));
    EXPECT_EQ(back.color(1), (Rgb{255, 0, 0}));
}

TEST(PlaneFile, BadInputIsRefusedWithoutReadingPastTheEnd) {
    Dib plane = PlaneFromText({".#.", "#.#"});
    const std::vector<uint8_t> good = EncodePlaneFile(plane);
    // Every proper prefix must fail, from the empty one to 69 of the 70 bytes, where only a
    // padding byte of the last row is absent.
    for (size_t n = 0; n < good.size(); ++n) {
        Dib out;
        EXPECT_EQ(DecodeBmp(std::span(good.data(), n), out).id(), msg::ImageError) << n;
        EXPECT_TRUE(out.null());
    }
    std::vector<uint8_t> badOffset = good;
    // Byte 10 is the low byte of the pixel offset; 200 points past the end of the 70-byte file.
    badOffset[10] = 200;
    Dib out;
    EXPECT_EQ(DecodeBmp(badOffset, out).id(), msg::ImageError);
    std::vector<uint8_t> huge = good;
    // The width is little-endian at bytes 18 to 21, so setting its lowest and highest bytes turns
    // 3 into 0x7F0000FF.
    huge[14 + 4] = 0xFF;  // width 0x7FFF00FF-ish
    huge[14 + 7] = 0x7F;
    EXPECT_EQ(DecodeBmp(huge, out).id(), msg::ImageError);
}

ImageRecord ImageOf(int w, int h) {
    ImageRecord r = CreateImageRecord("img");
    r.SetImage(DibCreate(w, h, 8));
    return r;
}

TEST(OverlayFiles, SaveLoadRoundTrip) {
    TempDir dir;
    const std::string image = dir / "cells.tif";
    ImageRecord r = ImageOf(3, 2);
    r.planes[0].bitmap = PlaneFromText({"##.", "..#"});
    r.planes[0].bitmap.setColor(1, {255, 0, 0});
    r.planes[0].modified = 1;
    r.planes[1].bitmap = PlaneFromText({"...", "..."});
    r.planes[1].modified = 1;
    // An old side file of overlay 2 goes when overlay 2 is not checked.
    ASSERT_TRUE(WriteFileAtomic(dir / "cells.OV2", std::vector<uint8_t>{1, 2, 3}).ok());
    // The flags go by overlay index. Plane 1 is not selected, so its modified flag stays set
    // although its old file is removed.
    ASSERT_TRUE(SaveOverlayFiles(r, image, {true, false, false, false}).ok());
    EXPECT_TRUE(FileExists(dir / "cells.OV1"));
    EXPECT_FALSE(FileExists(dir / "cells.OV2"));
    EXPECT_EQ(r.planes[0].modified, 0);
    EXPECT_EQ(r.planes[1].modified, 1);

    // A fresh record of the same size, so what it holds after loading can only come from the
    // files.
    ImageRecord loaded = ImageOf(3, 2);
    ASSERT_TRUE(LoadOverlayFiles(loaded, image).ok());
    const OverlayPlane& p = loaded.planes[0];
    ASSERT_TRUE(p.created());
    EXPECT_EQ(PlaneToText(p.bitmap), (std::vector<std::string>{"##.", "..#"}));
    // The display colour is taken from colour 1 of the file's table.
    EXPECT_EQ(p.rgbColor, MakeColorRef(255, 0, 0));
    EXPECT_TRUE(p.displayed);
    EXPECT_FALSE(p.modified);
    EXPECT_FALSE(loaded.planes[1].created());

    DeleteOverlayFiles(image);
    EXPECT_FALSE(FileExists(dir / "cells.OV1"));
}

TEST(OverlayFiles, WrongSizeOrDepthIsRefusedAndNotInstalled) {
    TempDir dir;
    const std::string image = dir / "a.bmp";
    // This plane is 4 pixels wide and the image 3, so the size alone is wrong.
    ASSERT_TRUE(WritePlaneFile(dir / "a.ov1", DibCreate(4, 2, 1)).ok());  // lower case is found
    ImageRecord r = ImageOf(3, 2);
    EXPECT_EQ(LoadOverlayFiles(r, image).id(), msg::ImageError);
    EXPECT_FALSE(r.planes[0].created());
    // The first bad file has to go, or it could still be the cause of the next failure. The second
    // one has the right size but 8 bits instead of 1.
    std::filesystem::remove(dir / "a.ov1");
    ASSERT_TRUE(WriteFileAtomic(dir / "a.OV2", EncodeBmp(DibCreate(3, 2, 8))).ok());
    EXPECT_EQ(LoadOverlayFiles(r, image).id(), msg::ImageError);
    EXPECT_FALSE(r.planes[1].created());
}

TEST(OverlayFiles, FailedWriteKeepsTheModifiedFlag) {
    TempDir dir;
    // The folder does not exist, so the write must fail. The flag then has to stay set, or the
    // unsaved drawing would pass for saved.
    const std::string image = dir / "missing-folder/x.tif";
    ImageRecord r = ImageOf(3, 2);
    r.planes[2].bitmap = DibCreate(3, 2, 1);
    r.planes[2].modified = 1;
    EXPECT_FALSE(SaveOverlayFiles(r, image, {true, true, true, true}).ok());
    EXPECT_EQ(r.planes[2].modified, 1);
}

}  // namespace
}  // namespace orvel
