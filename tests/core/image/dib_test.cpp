/*
 * Checks the packed bitmap type: one buffer with a 40-byte header, a colour table and bottom-up
 * rows padded to four bytes. Creation, pixel access, colour tables, import from memory and
 * row-wise access are tried on 1-, 8- and 24-bit images. Bad sizes and depths give a null Dib,
 * while bad coordinates give a negative result.
 */
#include "core/image/dib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace orvel {
namespace {

TEST(DibCreate, LayoutAndTables) {
    struct Case {
        int w, h, bits;
        size_t stride;
        int colors;
    };
    // A stride is the row's bits rounded up to 32: 33 one-bit pixels need 8 bytes, and 5 pixels of
    // 24 bits are 15 bytes padded to 16.
    const Case cases[] = {{1, 1, 1, 4, 2},   {33, 2, 1, 8, 2}, {3, 2, 8, 4, 256},
                          {5, 1, 8, 8, 256}, {1, 1, 24, 4, 0}, {5, 3, 24, 16, 0}};
    for (const auto& c : cases) {
        const Dib d = DibCreate(c.w, c.h, c.bits);
        ASSERT_FALSE(d.null());
        EXPECT_EQ(d.stride(), c.stride);
        EXPECT_EQ(d.numColors(), c.colors);
        EXPECT_EQ(d.bytes().size(), 40 + 4u * c.colors + c.stride * c.h);
        EXPECT_EQ(d.header().biSizeImage, c.stride * c.h);
    }
    EXPECT_TRUE(DibIsGray8(DibCreate(2, 2, 8)));
    EXPECT_FALSE(DibIsColor8(DibCreate(2, 2, 8)));
}

TEST(DibCreate, RefusesBadSizesAndDepths) {
    EXPECT_TRUE(DibCreate(0, 1, 8).null());
    // 32767 is the largest side accepted, for width and height alike.
    EXPECT_TRUE(DibCreate(32768, 1, 8).null());
    EXPECT_TRUE(DibCreate(1, 32768, 1).null());
    EXPECT_TRUE(DibCreate(4, 4, 16).null());
    EXPECT_FALSE(DibCreate(32767, 1, 8).null());
}

TEST(DibPixels, BottomUpRowsAndErrors) {
    Dib d = DibCreate(3, 2, 8);
    EXPECT_EQ(DibSetPixel(d, 0, 0, 7), 0);
    EXPECT_EQ(d.bits()[0], 7);  // (0, 0) is the first byte of the first stored row: bottom-left
    // The flag marks the value as a palette index and is stripped before storing, so only 9
    // reaches the byte.
    EXPECT_EQ(DibSetPixel(d, 2, 1, kPaletteIndexFlag + 9), 0);
    EXPECT_EQ(d.row(1)[2], 9);
    EXPECT_EQ(DibGetPixel(d, 2, 1), 9);
    EXPECT_LT(DibGetPixel(d, 3, 0), 0);
    EXPECT_LT(DibGetPixel(d, 0, -1), 0);
    Dib c = DibCreate(2, 1, 24);
    DibSetPixel(c, 1, 0, 0x102030);
    EXPECT_EQ(DibGetPixel(c, 1, 0), 0x102030);
    EXPECT_EQ(c.row(0)[3], 0x30);  // stored B, G, R
    Dib m = DibCreate(9, 1, 1);
    // Mask bits run from the high bit down, so pixel 8 is the top bit of the second byte, 0x80.
    MaskSetPixel(m, 8, 0, 1);
    EXPECT_EQ(m.row(0)[1], 0x80);
    EXPECT_EQ(MaskGetPixel(m, 8, 0), 1);
}

TEST(DibColors, GrayAndColorTables) {
    Dib d = DibCreate(1, 1, 8);
    d.setColor(200, {1, 2, 3});
    EXPECT_FALSE(DibIsGray(d));
    EXPECT_TRUE(DibIsColor8(d));
    EXPECT_EQ(d.palette()[200], (Rgb{1, 2, 3}));
    EXPECT_FALSE(DibIsGray(DibCreate(1, 1, 24)));
}

TEST(DibFromMemory, ValidatesAndNormalisesTopDown) {
    Dib d = DibCreate(2, 2, 8);
    DibSetPixel(d, 0, 0, 1);
    DibSetPixel(d, 0, 1, 2);
    std::vector<uint8_t> packed(d.bytes().begin(), d.bytes().end());
    // Starts nonzero so that the 0 checked below must have been written by the call.
    int err = 1;
    EXPECT_EQ(DibFromMemory(packed, &err), d);
    EXPECT_EQ(err, 0);
    // The same rows stored top-down (negative height) land bottom-up.
    std::vector<uint8_t> top = packed;
    const int32_t neg = -2;
    std::memcpy(top.data() + 8, &neg, 4);
    const size_t off = d.bitsOffset();
    // Two one-byte pixels pad to a stride of 4, so this exchanges the two rows to match the
    // negative height.
    std::swap_ranges(top.begin() + off, top.begin() + off + 4, top.begin() + off + 4);
    EXPECT_EQ(DibGetPixel(DibFromMemory(top, &err), 0, 1), 2);
    packed.resize(packed.size() - 1);
    EXPECT_TRUE(DibFromMemory(packed, &err).null());
    EXPECT_EQ(err, kDibCorrupted);
    EXPECT_TRUE(DibFromMemory(std::vector<uint8_t>(10), &err).null());
}

TEST(DibRows, ReadWriteModesAndPlanes) {
    Dib m = DibCreate(10, 2, 1);
    MaskRows w(m, "w");
    const uint8_t row[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(w.WriteRow(1, row));
    EXPECT_FALSE(w.ReadRow(1, nullptr));  // opened for writing only
    // Read while the writer is still open: rows go straight into the Dib, with no flush. Pixels 0
    // and 9 become 0x80 and 0x40.
    EXPECT_EQ(m.row(1)[0], 0x80);
    EXPECT_EQ(m.row(1)[1], 0x40);
    MaskRows r(m, "r");
    uint8_t back[10];
    ASSERT_TRUE(r.ReadRow(1, back));
    EXPECT_EQ(0, std::memcmp(back, row, 10));
    int err = 0;
    DibRows bad(m, "x", &err);
    EXPECT_FALSE(bad.ok());
}

}  // namespace
}  // namespace orvel
