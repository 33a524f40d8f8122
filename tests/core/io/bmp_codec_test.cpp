/*
 * Exercises the BMP reader and writer from both sides: images made in memory are encoded and
 * decoded back, and files assembled byte by byte are decoded and compared with known pixels. In a
 * Dib, y = 0 is the bottom row whatever the row order of the file; 4-bit images widen to 8 bits
 * and direct colour becomes 24. BuildBmp writes the fields it is given without checking them, so
 * one helper makes both good and broken files. A failed or cancelled decode must leave a null Dib.
 */
#include "core/io/bmp_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "bmp_fixtures.h"
#include "core/base/bytes.h"
#include "core/base/msg.h"

namespace orvel::test {
namespace {

// Gives each depth a picture that depends on both coordinates, so swapped axes, reversed rows or a
// wrong stride change the pixels. The value at (1, 2), for instance, is 7 + 26 + 2 = 35.
Dib Pattern(int width, int height, int bits) {
    Dib d = DibCreate(width, height, bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t v = static_cast<uint32_t>(x * 7 + y * 13 + x * y);
            DibSetPixel(d, x, y, bits == 1 ? (v >> 1) & 1 : bits == 8 ? v & 255 : v * 0x010305u);
        }
    // Red rises, green falls and blue rises at half the speed, so exchanged colour channels would
    // not compare equal.
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            d.setColor(i, {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                           static_cast<uint8_t>(i / 2)});
    // The two resolutions differ, so writing one in place of the other is noticed. Offsets 24 and
    // 28 count from the start of the 40-byte info header.
    PutLe32(d.bytes().data() + 24, 2835);  // resolution survives too
    PutLe32(d.bytes().data() + 28, 3780);
    return d;
}

TEST(BmpCodec, RoundTripIsByteExact) {
    for (int bits : {1, 8, 24}) {
        // None of these widths fills a row to its 4-byte boundary at any of the three depths, so
        // padding is always in play. Width 33 at 1 bit also needs a second group of four bytes.
        for (int width : {1, 3, 5, 33}) {
            SCOPED_TRACE("bits " + std::to_string(bits) + " width " + std::to_string(width));
            const Dib d = Pattern(width, 3, bits);
            const std::vector<uint8_t> file = EncodeBmp(d);
            if (width == 5) MaybeSaveSeed("plain" + std::to_string(bits) + "_w5.bmp", file);
            // The file is the 14-byte file header followed by the Dib's own bytes, header and
            // colour table included.
            ASSERT_EQ(file.size(), 14 + d.bytes().size());
            EXPECT_EQ(file[0], 'B');
            EXPECT_EQ(file[1], 'M');
            EXPECT_EQ(GetLe32(file.data() + 2), file.size());
            // The pixel offset counts from the start of the file; with 256 colours it is 14 + 40 +
            // 1024 = 1078.
            EXPECT_EQ(GetLe32(file.data() + 10),
                      14 + 40 + 4 * static_cast<uint32_t>(d.numColors()));
            Dib back;
            ASSERT_TRUE(DecodeBmp(file, back).ok());
            EXPECT_EQ(back, d);
            // Encoding again compares the bytes themselves and does not depend on what Dib
            // equality looks at.
            EXPECT_EQ(EncodeBmp(back), file);
        }
    }
}

TEST(BmpCodec, Rle8WriteDecodesToTheSamePixels) {
    // Row 0 is a single value, which needs at least two runs because a run holds at most 255. In
    // row 1 neighbours always differ, so 300 literal pixels must be split as well. Rows 2 and 3
    // are groups of three, with the lone value 2 at x = 17 breaking one up.
    Dib d = DibCreate(300, 4, 8);  // runs longer than 255, literals, single pixels
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 300; ++x)
            DibSetPixel(d, x, y,
                        static_cast<uint32_t>(y == 0   ? 9
                                              : y == 1 ? x % 251
                                                       : (x / 3) % 2 + (x == 17)));
    const std::vector<uint8_t> file = EncodeBmp(d, true);
    MaybeSaveSeed("written.rle", file);
    EXPECT_EQ(GetLe32(file.data() + 14 + 16), 1u);  // BI_RLE8
    Dib back;
    BmpFacts facts;
    ASSERT_TRUE(DecodeBmp(file, back, &facts).ok());
    EXPECT_EQ(facts.compression, "RLE8");
    EXPECT_EQ(back, d);
    // Other depths are never compressed.
    const Dib plane = Pattern(9, 2, 1);
    // At 1 bit the request for compression is ignored and the output stays identical.
    EXPECT_EQ(EncodeBmp(plane, true), EncodeBmp(plane));
}

TEST(BmpCodec, RleFixturesMatchTheirUncompressedTwins) {
    // RLE8, 5 x 3: a run and single pixels; a padded literal and a run; a delta and a run.
    BmpFields rle8{.width = 5, .height = 3, .bits = 8, .compression = 1, .table = GreyTable(256)};
    // A pair with a nonzero first byte repeats the second byte that many times. After a zero, 0
    // ends the row, 1 ends the bitmap, 2 moves right and up by the next two bytes, and 3 or more
    // starts that many literal pixels, padded to an even number of bytes.
    rle8.pixels = {3, 1, 1, 2, 1, 3, 0, 0,        // row 0: 1 1 1 2 3
                   0, 3, 4, 5, 6, 0, 2, 7, 0, 0,  // row 1: 4 5 6 7 7
                   0, 2, 2, 0, 3, 9, 0, 1};       // row 2: 0 0 9 9 9
    BmpFields plain8{.width = 5, .height = 3, .bits = 8, .table = GreyTable(256)};
    // Each row of five pixels carries three bytes of padding. The two pixels skipped by the delta
    // are written as 0, the value the decoder has to leave there.
    plain8.pixels = {1, 1, 1, 2, 3, 0, 0, 0, 4, 5, 6, 7, 7, 0, 0, 0, 0, 0, 9, 9, 9, 0, 0, 0};
    // RLE4, 6 x 2: an alternating run and a run; a literal of three, then end of bitmap.
    BmpFields rle4{.width = 6, .height = 2, .bits = 4, .compression = 2, .table = GreyTable(16)};
    // In RLE4 a run alternates between the two halves of its byte: 4, 0x12 gives 1 2 1 2. The
    // literal of three takes two bytes, 0x56 and 0x70, whose last half is unused. The rest of row
    // 1 is never described and must read as 0.
    rle4.pixels = {4, 0x12, 2, 0x33, 0, 0, 0, 3, 0x56, 0x70, 0, 1};
    BmpFields plain4{.width = 6, .height = 2, .bits = 4, .table = GreyTable(16)};
    plain4.pixels = {0x12, 0x12, 0x33, 0, 0x56, 0x70, 0, 0};

    // Both members of a pair use the same colour table, so comparing the Dibs covers palette and
    // pixels together.
    for (const auto& [packed, plain] : {std::pair{rle8, plain8}, std::pair{rle4, plain4}}) {
        MaybeSaveSeed("rle" + std::to_string(packed.bits) + ".bmp", BuildBmp(packed));
        MaybeSaveSeed("plain" + std::to_string(packed.bits) + ".bmp", BuildBmp(plain));
        Dib a, b;
        ASSERT_TRUE(DecodeBmp(BuildBmp(packed), a).ok());
        ASSERT_TRUE(DecodeBmp(BuildBmp(plain), b).ok());
        EXPECT_EQ(a.bitCount(), 8);
        EXPECT_EQ(a, b);
    }
    Dib a;
    ASSERT_TRUE(DecodeBmp(BuildBmp(rle8), a).ok());
    EXPECT_EQ(DibGetPixel(a, 3, 1), 7);
    // This pixel was jumped over by the delta.
    EXPECT_EQ(DibGetPixel(a, 1, 2), 0);
    ASSERT_TRUE(DecodeBmp(BuildBmp(rle4), a).ok());
    EXPECT_EQ(DibGetPixel(a, 1, 0), 2);
    EXPECT_EQ(DibGetPixel(a, 2, 1), 7);
    EXPECT_EQ(a.color(15), (Rgb{255, 255, 255}));
    EXPECT_EQ(a.color(16), (Rgb{0, 0, 0}));  // the 16-entry table, then black
}

TEST(BmpCodec, PixelZeroZeroIsBottomLeftInBothRowOrders) {
    // 2 x 2, 24 bits: the first stored row is the bottom one unless the height is negative.
    const std::vector<uint8_t> rows = {0x33, 0x22, 0x11, 1, 1, 1, 0, 0, 2, 2, 2, 3, 3, 3, 0, 0};
    Dib up, down;
    MaybeSaveSeed("topdown24.bmp",
                  BuildBmp({.width = 2, .height = -2, .bits = 24, .pixels = rows}));
    ASSERT_TRUE(
        DecodeBmp(BuildBmp({.width = 2, .height = 2, .bits = 24, .pixels = rows}), up).ok());
    ASSERT_TRUE(
        DecodeBmp(BuildBmp({.width = 2, .height = -2, .bits = 24, .pixels = rows}), down).ok());
    EXPECT_EQ(DibGetPixel(up, 0, 0), 0x112233);
    EXPECT_EQ(DibGetPixel(up, 0, 1), 0x020202);
    // The same bytes with a negative height: the first stored row is now the top one, y = 1.
    EXPECT_EQ(DibGetPixel(down, 0, 1), 0x112233);
    EXPECT_EQ(DibGetPixel(down, 0, 0), 0x020202);
    BmpFacts facts;
    ASSERT_TRUE(
        DecodeBmp(BuildBmp({.width = 2, .height = -2, .bits = 24, .pixels = rows}), down, &facts)
            .ok());
    EXPECT_TRUE(facts.topDown);
}

TEST(BmpCodec, DirectColourDepthsBecome24Bits) {
    struct Case {
        const char* name;
        BmpFields fields;
        int32_t first, second;
    };
    // Full fields must widen to 255 and not to a shifted 31 or 63: 0x7FFF in 5-5-5 becomes
    // 0xFFFFFF, and 0x07E0 in 5-6-5 becomes 0x00FF00. The zeros expected in the last case are not
    // read; that case is compared separately below.
    const Case cases[] = {
        {"16-bit 5-5-5",
         {.width = 2, .bits = 16, .pixels = {0xFF, 0x7F, 0x1F, 0x00}},
         0xFFFFFF,
         0x0000FF},
        {"16-bit 5-6-5 fields",
         {.width = 2,
          .bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .pixels = {0x00, 0xF8, 0xE0, 0x07}},
         0xFF0000,
         0x00FF00},
        {"32-bit",
         {.width = 2, .bits = 32, .pixels = {0x33, 0x22, 0x11, 0, 0, 0, 0xFF, 0}},
         0x112233,
         0xFF0000},
        {"32-bit fields in a v5 header",
         {.width = 2,
          .bits = 32,
          .compression = 3,
          .headerSize = 124,
          .pixels = {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0}},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFields fields = c.fields;
        std::vector<uint8_t> file = BuildBmp(fields);
        MaybeSaveSeed(std::string(c.name) + ".bmp", file);
        if (fields.headerSize ==
            124) {  // masks inside the header: R = byte 0, G = byte 1, B = byte 2
            // BuildBmp leaves the header bytes beyond the fields it knows at zero, so the masks
            // are put in afterwards. They start 40 bytes into the info header, which itself begins
            // after the 14-byte file header.
            PutLe32(file.data() + 14 + 40, 0x000000FF);
            PutLe32(file.data() + 14 + 44, 0x0000FF00);
            PutLe32(file.data() + 14 + 48, 0x00FF0000);
        }
        Dib d;
        BmpFacts facts;
        ASSERT_TRUE(DecodeBmp(file, d, &facts).ok());
        EXPECT_EQ(d.bitCount(), 24);
        EXPECT_EQ(facts.fileBits, fields.bits);
        if (fields.headerSize == 124) {
            // The bytes 0x11, 0x22, 0x33 come out in file order because the masks put red first;
            // the usual blue-first order would give 0x332211. The fourth byte, 0x44, is covered by
            // no mask and must not show.
            EXPECT_EQ(DibGetPixel(d, 0, 0), 0x112233);
        } else {
            EXPECT_EQ(DibGetPixel(d, 0, 0), c.first);
            EXPECT_EQ(DibGetPixel(d, 1, 0), c.second);
        }
    }
}

TEST(BmpCodec, CoreHeaderBareDibAndFourBits) {
    // The 12-byte header with a 3-byte table: a 1-bit image of two colours.
    MaybeSaveSeed("core1.bmp", BuildBmp({.width = 3,
                                         .height = 1,
                                         .bits = 1,
                                         .headerSize = 12,
                                         .table = {0xFF0000, 0x00FF00},
                                         .pixels = {0xA0, 0, 0, 0}}));
    Dib d;
    BmpFacts facts;
    ASSERT_TRUE(DecodeBmp(BuildBmp({.width = 3,
                                    .height = 1,
                                    .bits = 1,
                                    .headerSize = 12,
                                    .table = {0xFF0000, 0x00FF00},
                                    .pixels = {0xA0, 0, 0, 0}}),
                          d, &facts)
                    .ok());
    EXPECT_TRUE(facts.coreHeader);
    EXPECT_EQ(d.bitCount(), 1);
    EXPECT_EQ(d.color(0), (Rgb{255, 0, 0}));
    EXPECT_EQ(d.color(1), (Rgb{0, 255, 0}));
    // 0xA0 is 1010 0000 in binary, and the leftmost pixel is the highest bit: 1, 0, 1.
    EXPECT_EQ(DibGetPixel(d, 0, 0), 1);
    EXPECT_EQ(DibGetPixel(d, 1, 0), 0);
    EXPECT_EQ(DibGetPixel(d, 2, 0), 1);

    // A packed DIB without the file header (as the clipboard carries it).
    const Dib p = Pattern(5, 2, 8);
    const std::vector<uint8_t> file = EncodeBmp(p);
    // Dropping the first 14 bytes leaves the info header in front. The Dib and the facts still
    // hold the previous result, so this decode has to replace both.
    ASSERT_TRUE(DecodeBmp(std::span(file).subspan(14), d, &facts).ok());
    EXPECT_FALSE(facts.fileHeader);
    EXPECT_EQ(d, p);

    // 4 bits, odd width, with a short table of 3 colours.
    ASSERT_TRUE(DecodeBmp(BuildBmp({.width = 3,
                                    .height = 1,
                                    .bits = 4,
                                    .clrUsed = 3,
                                    .table = {0x010101, 0x020202, 0x030303},
                                    .pixels = {0x21, 0x00, 0, 0}}),
                          d)
                    .ok());
    EXPECT_EQ(d.bitCount(), 8);
    // The high half of a byte is the left pixel, so 0x21 gives 2 and then 1; the third pixel is
    // the high half of the next byte.
    EXPECT_EQ(DibGetPixel(d, 0, 0), 2);
    EXPECT_EQ(DibGetPixel(d, 1, 0), 1);
    EXPECT_EQ(DibGetPixel(d, 2, 0), 0);
    EXPECT_EQ(d.color(2), (Rgb{3, 3, 3}));
    // Entries beyond the three given in the file are black.
    EXPECT_EQ(d.color(3), (Rgb{0, 0, 0}));
}

TEST(BmpCodec, PaddingIsClearedOnRead) {
    // Garbage in the pad bytes and in the unused bits of a 1-bit row must not reach the Dib.
    Dib a, b;
    ASSERT_TRUE(
        DecodeBmp(
            BuildBmp({.width = 3, .bits = 8, .table = GreyTable(256), .pixels = {1, 2, 3, 0xEE}}),
            a)
            .ok());
    // Three 8-bit pixels leave one pad byte, stored as 0xEE.
    EXPECT_EQ(a.row(0)[3], 0);
    ASSERT_TRUE(DecodeBmp(BuildBmp({.width = 3,
                                    .bits = 1,
                                    .table = {0, 0xFFFFFF},
                                    .pixels = {0xFF, 0xFF, 0xFF, 0xFF}}),
                          b)
                    .ok());
    // Three pixels use the top three bits, so 0xFF is cut down to 0xE0.
    EXPECT_EQ(b.row(0)[0], 0xE0);
    EXPECT_EQ(b.row(0)[1], 0);
}

// Each fixture is broken in one way; each must give msg::ImageError with a text naming the fault.
TEST(BmpCodec, BadInputGivesAClearStatus) {
    const std::vector<uint8_t> ok8 = {1, 0, 0, 0};
    // Takes the file by value, so each case patches its own copy. Offsets count from the file
    // header: 10 is the pixel offset, 14 the header size, 18 the width and 22 the height.
    auto with = [](std::vector<uint8_t> file, size_t at, uint32_t v) {
        PutLe32(file.data() + at, v);
        return file;
    };
    // One 8-bit pixel with a full table makes 14 + 40 + 1024 + 4 = 1082 bytes, so a pixel offset
    // of 60 falls inside the table and 5000 past the end.
    const auto good = BuildBmp({.width = 1, .bits = 8, .table = GreyTable(256), .pixels = ok8});
    // The default 4 x 2 size is what the short code lists are measured against: a run of 5 or a
    // delta of 5 is too wide, and a delta of 2 rows is too high.
    auto rle = [](std::vector<uint8_t> codes, int32_t w = 4, int32_t h = 2) {
        return BuildBmp({.width = w,
                         .height = h,
                         .bits = 8,
                         .compression = 1,
                         .table = GreyTable(256),
                         .pixels = std::move(codes)});
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        // A fragment the message must contain, so a case cannot pass by failing for a different
        // reason.
        const char* says;
        DecodeLimits limits = {};
    };
    // The two large RLE cases need different amounts of data. 130000 bytes are 65000 pairs, and at
    // 255 pixels each they could describe 16,575,000, more than the 16,000,000 asked for, so the 8
    // MiB limit is what stops it. 1024 bytes reach at most 130,560 pixels, far short of 900
    // million.
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"file header only", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "too short"},
        {"unknown header size", with(good, 14, 20), "header size 20"},
        {"header past the end", std::vector<uint8_t>(good.begin(), good.begin() + 30),
         "ends inside its BMP header"},
        {"zero width", with(good, 18, 0), "at least 1"},
        {"too wide", with(good, 18, 40000), "at most 32767"},
        {"too tall top-down", with(good, 22, static_cast<uint32_t>(-40000)), "at most 32767"},
        {"two planes", BuildBmp({.planes = 2, .table = GreyTable(256), .pixels = ok8}), "planes"},
        {"odd depth", BuildBmp({.bits = 7, .pixels = ok8}), "not a BMP depth"},
        {"JPEG inside", BuildBmp({.bits = 24, .compression = 4, .pixels = ok8}), "compression 4"},
        {"RLE8 at 4 bits",
         BuildBmp({.bits = 4, .compression = 1, .table = GreyTable(16), .pixels = ok8}),
         "RLE8 compression needs 8"},
        {"fields at 8 bits",
         BuildBmp({.bits = 8, .compression = 3, .table = GreyTable(256), .pixels = ok8}),
         "bit-field"},
        {"too many colours",
         BuildBmp({.bits = 8, .clrUsed = 300, .table = GreyTable(256), .pixels = ok8}),
         "at most 256"},
        {"table cut short", BuildBmp({.bits = 8, .table = GreyTable(10)}),
         "inside its colour table"},
        {"offset inside the table", with(good, 10, 60), "lies inside the header or colour table"},
        {"offset past the end", with(good, 10, 5000), "beyond the end of the file"},
        {"truncated rows",
         BuildBmp({.width = 4,
                   .height = 3,
                   .bits = 8,
                   .table = GreyTable(256),
                   .pixels = {1, 2, 3, 4, 5}}),
         "truncated"},
        {"index outside the table",
         BuildBmp(
             {.width = 2, .bits = 8, .clrUsed = 2, .table = GreyTable(2), .pixels = {1, 5, 0, 0}}),
         "colour index 5"},
        {"1-bit index outside a 1-entry table",
         BuildBmp({.width = 2, .bits = 1, .clrUsed = 1, .table = {0}, .pixels = {0x40, 0, 0, 0}}),
         "colour index 1"},
        {"RLE run leaves the row", rle({5, 1, 0, 1}), "leaves the row"},
        {"RLE literal leaves the row", rle({0, 3, 1, 2, 3, 0, 0, 3, 1, 2, 3, 0}), "leaves the row"},
        {"RLE delta leaves the image", rle({0, 2, 1, 2}), "leaves the image"},
        {"RLE delta past the right edge", rle({0, 2, 5, 0, 0, 1}), "leaves the image"},
        {"RLE ends early", rle({2, 1}), "before the end-of-bitmap"},
        {"RLE literal cut off", rle({0, 4, 1, 2}), "ends inside a literal"},
        {"RLE past the last row", rle({0, 0, 0, 0, 1, 1}), "beyond the last row"},
        {"top-down RLE",
         BuildBmp({.width = 1,
                   .height = -1,
                   .bits = 8,
                   .compression = 1,
                   .table = GreyTable(256),
                   .pixels = {0, 1}}),
         "top-down"},
        {"RLE over the allocation limit",
         rle(std::vector<uint8_t>(130000, 0), 4000, 4000),
         "more than the limit",
         {.maxImageBytes = 8 << 20}},
        // 1 KB of codes claiming 30000 x 30000 pixels: refused before the 900 MB image is made.
        {"RLE claims more than its data can describe",
         rle(std::vector<uint8_t>(1024, 0), 30000, 30000), "cannot describe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a real image, so the null check below proves that a failure clears the target.
        Dib d = DibCreate(1, 1, 8);
        const Status s = DecodeBmp(c.file, d, nullptr, c.limits);
        EXPECT_EQ(s.id(), msg::ImageError);
        EXPECT_NE(s.arg().text().find(c.says), std::string::npos) << s.arg().text();
        EXPECT_TRUE(d.null());
    }
}

TEST(BmpCodec, CancelLeavesNoImage) {
    std::vector<uint8_t> codes;
    // Each row is a run of four pixels and an end of row. No end-of-bitmap code follows, and the
    // full decode below still succeeds, because by then the last row has been ended.
    for (int y = 0; y < 100; ++y) codes.insert(codes.end(), {4, 7, 0, 0});
    const auto file = BuildBmp({.width = 4,
                                .height = 100,
                                .bits = 8,
                                .compression = 1,
                                .table = GreyTable(256),
                                .pixels = codes});
    CancelAfter cancel(2);
    Dib d;
    // Cancelling has a status of its own, apart from the image errors above.
    EXPECT_TRUE(DecodeBmp(file, d, nullptr, {.progress = &cancel}).cancelled());
    EXPECT_TRUE(d.null());
    NullProgress none;
    // The same bytes decode when nothing interrupts, so the first result came from the cancel and
    // not from the file.
    EXPECT_TRUE(DecodeBmp(file, d, nullptr, {.progress = &none}).ok());
}

}  // namespace
}  // namespace orvel::test
