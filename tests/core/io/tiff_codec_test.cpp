/*
 * Checks the TIFF reader and writer against files built with libtiff, against hand-made bytes and
 * against each other. WriteFixture turns a TiffFields description into file bytes, DecodeTiff
 * turns those into a Dib, and the tests compare its pixels with the formulas that filled the file.
 * File rows run from the top down and Dib rows from the bottom up, so file row r is compared with
 * Dib row h - 1 - r. ClaimingTiff and Garble supply what WriteFixture does not: false sizes and
 * damaged strips or tiles.
 */
#include "core/io/tiff_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <tiffio.h>
#include <unistd.h>

#include "bmp_fixtures.h"
#include "core/base/bytes.h"
#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "temp_dir.h"

namespace orvel::test {
namespace {

// A TIFF fixture written with libtiff itself. `sample(x, r, c)` gives sample c of pixel x in
// file row r (row 0 is the top row of the file).
struct TiffFields {
    // Names the case in traces and seed files and never reaches the TIFF. The cases fill this
    // struct by designated initialisers, which must follow the order of declaration, so moving a
    // field breaks them.
    const char* name;
    uint32_t width = 5, height = 3;
    uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    bool tiled = false;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    // Has to be set by each fixture, because calling an empty std::function throws. Below 8 bits
    // the value must fit in `bits`, since pack does not mask it.
    std::function<uint32_t(uint32_t x, uint32_t r, uint32_t c)> sample;
    std::vector<uint16_t> colormap;  // red, green, blue, each 2^bits entries
    uint16_t orientation = ORIENTATION_TOPLEFT;
};

// Writes the described image to a temporary file with libtiff and returns its bytes, or nothing if
// the file cannot be created. The order of the steps matters: the tags come first, because libtiff
// sizes strips and tiles from them, then the pixels, then TIFFClose, which writes the directory,
// and only then is the file read.
std::vector<uint8_t> WriteFixture(const TiffFields& s) {
    const TempDir dir;
    const std::string path = dir / "fixture.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
    // Bits and samples per pixel go in before the tags that depend on them: libtiff takes the
    // length of the colour map from the former and checks the number of extra samples against the
    // latter.
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, s.sampleFormat);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, s.orientation);
    // Declares the last sample as alpha: the fourth of RGBA or the second beside grey. Without the
    // tag the file would have more samples than its photometric kind explains.
    if (s.samples == 4 || (s.samples == 2 && s.photometric != PHOTOMETRIC_RGB)) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (!s.colormap.empty()) {
        const size_t n = s.colormap.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, s.colormap.data(), s.colormap.data() + n,
                     s.colormap.data() + 2 * n);
    }
    const bool separate = s.planar == PLANARCONFIG_SEPARATE;
    const uint32_t perPlane = separate ? 1 : s.samples, planes = separate ? s.samples : 1;
    // Packs the samples of file row r, plane p, for pixels x0 … x0 + n - 1.
    auto pack = [&](uint32_t r, uint32_t p, uint32_t x0, uint32_t n, uint8_t* out) {
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t k = 0; k < perPlane; ++k) {
                const uint32_t x = x0 + i, c = separate ? p : k;
                // Tiles reach past the right and bottom edges of the image; there the formula is
                // not called and zeros pad the tile. With width 5, pixels 5 to 15 of a 16-wide
                // tile are padding.
                const uint32_t v = (x < s.width && r < s.height) ? s.sample(x, r, c) : 0;
                const size_t at = static_cast<size_t>(i) * perPlane + k;
                if (s.bits == 32) {  // the sample is the bit pattern of a float
                    std::memcpy(out + 4 * at, &v, 4);
                } else if (s.bits == 16) {
                    const auto v16 = static_cast<uint16_t>(v);
                    std::memcpy(out + 2 * at, &v16, 2);
                } else if (s.bits == 8) {
                    out[at] = static_cast<uint8_t>(v);
                } else {
                    // Samples below 8 bits fill each byte from its high end. At 4 bits sample 0 is
                    // shifted by 4 and sample 1 by 0; at 1 bit sample 10 goes to byte 1 with a
                    // shift of 5. The bits are ORed in, so the buffer must be zero on entry.
                    const size_t bit = at * s.bits;
                    out[bit / 8] |= static_cast<uint8_t>(v << (8 - s.bits - bit % 8));
                }
            }
        }
    };
    if (s.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
        const size_t rowBytes = static_cast<size_t>(TIFFTileRowSize(tif));
        for (uint32_t p = 0; p < planes; ++p)
            for (uint32_t ty = 0; ty < s.height; ty += 16)
                for (uint32_t tx = 0; tx < s.width; tx += 16) {
                    // Clears what the previous tile left, since pack ORs small samples into place.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (uint32_t r = 0; r < 16; ++r)
                        pack(ty + r, p, tx, 16, tile.data() + rowBytes * r);
                    EXPECT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, static_cast<uint16_t>(p)),
                              0);
                }
    } else {
        // Two rows to a strip make the usual 3-row fixture end in a short strip of one row.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
        for (uint32_t p = 0; p < planes; ++p)
            for (uint32_t r = 0; r < s.height; ++r) {
                std::fill(line.begin(), line.end(), 0);
                pack(r, p, 0, s.width, line.data());
                EXPECT_GE(TIFFWriteScanline(tif, line.data(), r, static_cast<uint16_t>(p)), 0);
            }
    }
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return bytes;
}

// Neighbours differ in both directions, so a swapped or shifted pixel shows. The default 5 x 3
// size tops out at 80 + 28 + 3 = 111; larger fixtures wrap when pack narrows the value to a byte.
uint32_t Grey(uint32_t x, uint32_t r, uint32_t) {
    return 40 * r + 7 * x + 3;
}
// The three colours are 50 apart, so channels in the wrong order show. Sample 3 is a constant
// alpha of 128 that the expected values ignore, so a reader that blended with it would fail.
uint32_t Rgb3(uint32_t x, uint32_t r, uint32_t c) {
    return c == 3 ? 128 : 50 * c + 10 * r + x;
}

// Multiplying by 257 spreads 0 … 255 over 0 … 65535, as TIFF colour maps hold 16-bit values. Entry
// 3 comes out as red 48, green 252 and blue 3 / 2 = 1 with 16 or 256 entries, so one check serves
// both palette cases.
std::vector<uint16_t> Colormap(int entries) {
    std::vector<uint16_t> m(3 * static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        m[i] = static_cast<uint16_t>(257 * (i * 16 % 256));
        m[entries + i] = static_cast<uint16_t>(257 * (255 - i));
        m[2 * entries + i] = static_cast<uint16_t>(257 * (i / 2));
    }
    return m;
}

// Every kind of file the reader takes lands with file row 0 at the top, i.e. Dib row h - 1,
// and with the pixel values the kind implies.
TEST(TiffCodec, EveryKindLandsBottomUp) {
    struct Case {
        TiffFields fields;
        int dibBits;
        std::function<int32_t(uint32_t x, uint32_t r)> expect;  // DibGetPixel value
    };
    auto grey = [](uint32_t x, uint32_t r) { return static_cast<int32_t>(Grey(x, r, 0)); };
    auto bit = [](uint32_t x, uint32_t r) { return static_cast<uint32_t>((x + r) % 3 == 0); };
    auto rgb = [](uint32_t x, uint32_t r) {
        return static_cast<int32_t>(Rgb3(x, r, 0) << 16 | Rgb3(x, r, 1) << 8 | Rgb3(x, r, 2));
    };
    // Min-is-white files are expected inverted, 4-bit grey multiplied by 17 so that 15 becomes
    // 255, and palette images as bare indexes. The 16-bit RGB samples are 257 times the 8-bit
    // value, so both their bytes are equal and the reduction to 8 bits is exact.
    const std::vector<Case> cases = {
        {{.name = "grey 8 min-is-black", .sample = Grey}, 8, grey},
        {{.name = "grey 8 min-is-white LZW",
          .photometric = PHOTOMETRIC_MINISWHITE,
          .compression = COMPRESSION_LZW,
          .sample = Grey},
         8,
         [&](uint32_t x, uint32_t r) { return 255 - grey(x, r); }},
        {{.name = "grey 8 tiled Deflate",
          .compression = COMPRESSION_ADOBE_DEFLATE,
          .tiled = true,
          .sample = Grey},
         8,
         grey},
        {{.name = "grey 8 PackBits, wider than a tile",
          .width = 37,
          .height = 20,
          .compression = COMPRESSION_PACKBITS,
          .sample = [](uint32_t x, uint32_t r, uint32_t) { return x * 6 + r; }},
         8,
         [](uint32_t x, uint32_t r) { return static_cast<int32_t>(x * 6 + r); }},
        {{.name = "grey 1 min-is-black",
          .width = 11,
          .bits = 1,
          .sample = [&](uint32_t x, uint32_t r, uint32_t) { return bit(x, r); }},
         1,
         [&](uint32_t x, uint32_t r) { return static_cast<int32_t>(bit(x, r)); }},
        {{.name = "grey 1 min-is-white G4 tiled",
          .width = 21,
          .bits = 1,
          .photometric = PHOTOMETRIC_MINISWHITE,
          .compression = COMPRESSION_CCITTFAX4,
          .tiled = true,
          .sample = [&](uint32_t x, uint32_t r, uint32_t) { return bit(x, r); }},
         1,
         [&](uint32_t x, uint32_t r) { return static_cast<int32_t>(1 - bit(x, r)); }},
        {{.name = "grey 4",
          .bits = 4,
          .sample = [](uint32_t x, uint32_t r, uint32_t) { return (x + 5 * r) % 16; }},
         8,
         [](uint32_t x, uint32_t r) { return static_cast<int32_t>((x + 5 * r) % 16 * 17); }},
        {{.name = "palette 8",
          .photometric = PHOTOMETRIC_PALETTE,
          .sample = Grey,
          .colormap = Colormap(256)},
         8,
         grey},
        {{.name = "palette 4 tiled",
          .bits = 4,
          .photometric = PHOTOMETRIC_PALETTE,
          .tiled = true,
          .sample = [](uint32_t x, uint32_t r, uint32_t) { return (x + r) % 16; },
          .colormap = Colormap(16)},
         8,
         [](uint32_t x, uint32_t r) { return static_cast<int32_t>((x + r) % 16); }},
        {{.name = "RGB contiguous", .samples = 3, .photometric = PHOTOMETRIC_RGB, .sample = Rgb3},
         24,
         rgb},
        {{.name = "RGB planar LZW",
          .samples = 3,
          .photometric = PHOTOMETRIC_RGB,
          .planar = PLANARCONFIG_SEPARATE,
          .compression = COMPRESSION_LZW,
          .sample = Rgb3},
         24,
         rgb},
        {{.name = "RGB planar tiled",
          .width = 20,
          .samples = 3,
          .photometric = PHOTOMETRIC_RGB,
          .planar = PLANARCONFIG_SEPARATE,
          .tiled = true,
          .sample = Rgb3},
         24,
         rgb},
        {{.name = "RGBA contiguous", .samples = 4, .photometric = PHOTOMETRIC_RGB, .sample = Rgb3},
         24,
         rgb},
        {{.name = "RGB 16 bits through RGBA",
          .bits = 16,
          .samples = 3,
          .photometric = PHOTOMETRIC_RGB,
          .sample = [](uint32_t x, uint32_t r, uint32_t c) { return 257 * Rgb3(x, r, c); }},
         24,
         rgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.name);
        const std::vector<uint8_t> file = WriteFixture(c.fields);
        MaybeSaveSeed(std::string(c.fields.name) + ".tif", file);
        Dib d;
        TiffFacts facts;
        const Status s = DecodeTiff(file, d, &facts);
        ASSERT_TRUE(s.ok()) << s.arg().text();
        EXPECT_EQ(d.bitCount(), c.dibBits);
        ASSERT_EQ(d.width(), static_cast<int>(c.fields.width));
        ASSERT_EQ(d.height(), static_cast<int>(c.fields.height));
        const uint32_t h = c.fields.height;
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t x = 0; x < c.fields.width; ++x)
                ASSERT_EQ(DibGetPixel(d, static_cast<int>(x), static_cast<int>(h - 1 - r)),
                          c.expect(x, r))
                    << "x " << x << " file row " << r;
        // The indexes above would match even with a wrong colour table, so one entry is looked up
        // and the image must not count as grey. One-bit images take neither branch.
        if (c.fields.photometric == PHOTOMETRIC_PALETTE) {
            EXPECT_EQ(d.color(3), (Rgb{48, 252, 1}));
            EXPECT_FALSE(DibIsGray(d));
        } else if (c.dibBits == 8) {
            EXPECT_TRUE(DibIsGray8(d));
        }
        EXPECT_EQ(facts.tiled, c.fields.tiled);
    }
}

// The stored raster is 0 1 2 / 10 11 12 (top row first); each orientation shows it turned.
TEST(TiffCodec, OrientationTagTurnsTheImage) {
    struct Case {
        uint16_t orientation;
        std::vector<std::vector<int>> shown;  // top row first
    };
    // The tag names the sides on which file row 0 and file column 0 lie. For RIGHTTOP row 0 is the
    // right side, so 0 1 2 runs down the right column. The last four kinds swap width and height,
    // turning 3 x 2 into 2 x 3.
    const Case cases[] = {
        {ORIENTATION_TOPLEFT, {{0, 1, 2}, {10, 11, 12}}},
        {ORIENTATION_TOPRIGHT, {{2, 1, 0}, {12, 11, 10}}},
        {ORIENTATION_BOTRIGHT, {{12, 11, 10}, {2, 1, 0}}},
        {ORIENTATION_BOTLEFT, {{10, 11, 12}, {0, 1, 2}}},
        {ORIENTATION_LEFTTOP, {{0, 10}, {1, 11}, {2, 12}}},
        {ORIENTATION_RIGHTTOP, {{10, 0}, {11, 1}, {12, 2}}},
        {ORIENTATION_RIGHTBOT, {{12, 2}, {11, 1}, {10, 0}}},
        {ORIENTATION_LEFTBOT, {{2, 12}, {1, 11}, {0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        for (int bits : {8, 1}) {  // the 1-bit case shows where the odd values go
            TiffFields s{.name = "o",
                         .width = 3,
                         .height = 2,
                         .sample = [](uint32_t x, uint32_t r, uint32_t) { return 10 * r + x; },
                         .orientation = c.orientation};
            if (bits == 1) {
                s.bits = 1;
                // Reduced to one bit here, because pack would let a larger value spill into
                // neighbouring pixels. Since 10 * r is even, what remains is the parity of x.
                s.sample = [](uint32_t x, uint32_t r, uint32_t) { return (10 * r + x) & 1; };
            }
            Dib d;
            ASSERT_TRUE(DecodeTiff(WriteFixture(s), d).ok());
            const int rows = static_cast<int>(c.shown.size());
            const int cols = static_cast<int>(c.shown[0].size());
            ASSERT_EQ(d.width(), cols);
            ASSERT_EQ(d.height(), rows);
            for (int top = 0; top < rows; ++top)
                for (int x = 0; x < cols; ++x)
                    EXPECT_EQ(DibGetPixel(d, x, rows - 1 - top),
                              bits == 8 ? c.shown[top][x] : c.shown[top][x] & 1)
                        << "bits " << bits << " x " << x << " row from top " << top;
        }
    }
}

// The darkest sample, 1000, maps to 0 and the brightest, 1700, to 255, linearly in between: 1100
// gives 100 * 255 / 700 = 36.4, so 36, and min-is-white gives the complement, 219. The scaling
// loses the original values, so the note has to state the range.
TEST(TiffCodec, SixteenBitGreyIsScaledByItsRangeAndSaysSo) {
    for (uint16_t photometric : {PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISWHITE}) {
        const TiffFields fields{
            .name = "16",
            .width = 4,
            .height = 2,
            .bits = 16,
            .photometric = photometric,
            .sample = [](uint32_t x, uint32_t r, uint32_t) { return 1000 + 100 * (x + 4 * r); }};
        Dib d;
        TiffFacts facts;
        const std::vector<uint8_t> file = WriteFixture(fields);
        MaybeSaveSeed("grey 16 " + std::to_string(photometric) + ".tif", file);
        ASSERT_TRUE(DecodeTiff(file, d, &facts).ok());
        ASSERT_EQ(d.bitCount(), 8);
        const bool white = photometric == PHOTOMETRIC_MINISWHITE;
        EXPECT_EQ(DibGetPixel(d, 0, 1), white ? 255 : 0);        // 1000, top left
        EXPECT_EQ(DibGetPixel(d, 3, 0), white ? 0 : 255);        // 1700, bottom right
        EXPECT_EQ(DibGetPixel(d, 1, 1), white ? 255 - 36 : 36);  // 1100: 255 / 7 rounded
        ASSERT_EQ(facts.notes.size(), 1u);
        EXPECT_NE(facts.notes[0].find("1000 … 1700"), std::string::npos) << facts.notes[0];
    }
}

// Lets a float travel through `sample`, which returns integers; pack copies the 32 bits out
// unchanged. memcpy avoids the undefined behaviour of reading a float through an integer pointer.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Grey sample formats beyond unsigned integers, and grey with alpha: the grey level each
// becomes and the note that says how.
TEST(TiffCodec, OtherGreySampleFormatsBecomeEightBitGrey) {
    struct Case {
        const char* name;
        TiffFields fields;
        int topLeft, bottomRight;  // pixel (0, h - 1) and (w - 1, 0)
        const char* note;
    };
    // The alpha of 7 lies below every grey value: if it were counted in the range, the note would
    // begin at 7 instead of 1000.
    auto ramp16 = [](uint32_t x, uint32_t r, uint32_t c) {
        return c ? 7u : 1000 + 100 * (x + 4 * r);
    };
    // The cases with a range of 16-bit or float samples are stretched to 0 … 255. A constant image
    // has no range to divide by: 17 fits in 8 bits and is kept, while 1234 and the float 0.25
    // become 128.
    const Case cases[] = {
        {"signed 8-bit",
         {.name = "s8",
          .width = 4,
          .height = 2,
          .sampleFormat = SAMPLEFORMAT_INT,
          .sample =
              [](uint32_t x, uint32_t r, uint32_t) {
                  // The top left is -128 and the bottom right -128 + 150 + 1 = 23; a shift by 128
                  // makes them 0 and 151. The casts keep the bit pattern of the signed byte.
                  return static_cast<uint32_t>(static_cast<uint8_t>(
                      static_cast<int8_t>(-128 + 50 * static_cast<int>(x) + static_cast<int>(r))));
              }},
         0,
         151,
         "shifted by 128"},
        {"grey and alpha, 8-bit",
         {.name = "ga8",
          .width = 4,
          .height = 2,
          .samples = 2,
          .sample = [](uint32_t x, uint32_t r, uint32_t c) { return c ? 9u : 10 * x + 50 * r; }},
         0,
         80,
         "extra sample"},
        {"grey and alpha, 16-bit",
         {.name = "ga16", .width = 4, .height = 2, .bits = 16, .samples = 2, .sample = ramp16},
         0,
         255,
         "1000 … 1700"},
        {"signed 16-bit",
         {.name = "s16",
          .width = 4,
          .height = 2,
          .bits = 16,
          .sampleFormat = SAMPLEFORMAT_INT,
          .sample =
              [](uint32_t x, uint32_t r, uint32_t) {
                  return static_cast<uint32_t>(
                      static_cast<uint16_t>(static_cast<int16_t>(-300 + 100 * (x + 4 * r))));
              }},
         0,
         255,
         "-300 … 400"},
        {"32-bit float",
         {.name = "f32",
          .width = 4,
          .height = 2,
          .bits = 32,
          .sampleFormat = SAMPLEFORMAT_IEEEFP,
          .sample =
              [](uint32_t x, uint32_t r, uint32_t) {
                  return FloatBits(0.5f + 0.25f * static_cast<float>(x + 4 * r));
              }},
         0,
         255,
         "0.5 … 2.25"},
        {"constant 16-bit beyond 8 bits",
         {.name = "c16",
          .width = 4,
          .height = 2,
          .bits = 16,
          .sample = [](uint32_t, uint32_t, uint32_t) { return 1234u; }},
         128,
         128,
         "constant at 1234, which became mid-grey"},
        {"constant 16-bit within 8 bits",
         {.name = "k16",
          .width = 4,
          .height = 2,
          .bits = 16,
          .sample = [](uint32_t, uint32_t, uint32_t) { return 17u; }},
         17,
         17,
         "constant at 17, which was kept"},
        {"constant float",
         {.name = "cf",
          .width = 4,
          .height = 2,
          .bits = 32,
          .sampleFormat = SAMPLEFORMAT_IEEEFP,
          .sample = [](uint32_t, uint32_t, uint32_t) { return FloatBits(0.25f); }},
         128,
         128,
         "became mid-grey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = WriteFixture(c.fields);
        MaybeSaveSeed(std::string(c.name) + ".tif", file);
        Dib d;
        TiffFacts facts;
        ASSERT_TRUE(DecodeTiff(file, d, &facts).ok());
        ASSERT_EQ(d.bitCount(), 8);
        EXPECT_EQ(DibGetPixel(d, 0, 1), c.topLeft);
        EXPECT_EQ(DibGetPixel(d, 3, 0), c.bottomRight);
        std::string notes;
        for (const auto& n : facts.notes) notes += n + "\n";
        EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
    }
}

// A minimal little-endian TIFF: one strip of `stripBytes` bytes at offset 8 and a directory
// declaring `side` x `side` pixels of `bits` bits.
std::vector<uint8_t> ClaimingTiff(uint32_t side, uint16_t bits, uint16_t compression,
                                  uint32_t stripBytes) {
    std::vector<uint8_t> f = {'I', 'I', 42, 0, 0, 0, 0, 0};
    f.resize(8 + stripBytes, 0x80);
    PutLe32(&f[4], static_cast<uint32_t>(f.size()));
    const uint16_t tags[][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3},
                                {273, 4}, {277, 3}, {278, 4}, {279, 4}};
    // In the order of `tags`: width, height, bits, compression, photometric 1 (min-is-black),
    // strip offset 8, one sample, rows per strip and strip byte count. The tags ascend, as TIFF
    // requires; type 4 is a 32-bit value and type 3 a 16-bit one.
    const uint32_t values[] = {side, side, bits, compression, 1, 8, 1, side, stripBytes};
    const size_t at = f.size();
    // Two bytes of entry count, nine entries of 12 bytes and a 4-byte link to the next directory,
    // which stays 0 to end the chain. With a strip of 64 bytes the file has 8 + 64 + 114 = 186
    // bytes.
    f.resize(at + 2 + 12 * 9 + 4, 0);
    PutLe16(&f[at], 9);
    for (int i = 0; i < 9; ++i) {
        uint8_t* e = &f[at + 2 + 12 * i];
        PutLe16(e, tags[i][0]);
        PutLe16(e + 2, tags[i][1]);
        PutLe32(e + 4, 1);
        if (tags[i][1] == 3)
            PutLe16(e + 8, static_cast<uint16_t>(values[i]));
        else
            PutLe32(e + 8, values[i]);
    }
    return f;
}

// A claimed size has to be within reach of the strip's bytes. PackBits yields at most 128 bytes
// from 2, so 4096 bytes give at most 262144, far from the 16000000 claimed. Uncompressed data has
// to be there in full: 100 x 100 needs 10000 bytes and 5000 are present.
TEST(TiffCodec, ASmallFileCannotClaimAHugeImage) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* says;
    };
    const Case cases[] = {
        {"LZW, 32767 x 32767 at 16 bits in 186 bytes", ClaimingTiff(32767, 16, COMPRESSION_LZW, 64),
         "cannot give"},
        {"PackBits, 4000 x 4000 in 4 KB", ClaimingTiff(4000, 8, COMPRESSION_PACKBITS, 4096),
         "cannot give"},
        {"uncompressed, half the data", ClaimingTiff(100, 8, COMPRESSION_NONE, 5000),
         "needs 10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaybeSaveSeed(std::string(c.name) + ".tif", c.file);
        Dib d;
        const Status s = DecodeTiff(c.file, d);
        EXPECT_EQ(s.id(), msg::ImageError);
        EXPECT_NE(s.arg().text().find(c.says), std::string::npos) << s.arg().text();
        EXPECT_TRUE(d.null());
    }
    // What the file can hold is still read: the same layouts at sizes their data covers.
    Dib d;
    EXPECT_TRUE(DecodeTiff(ClaimingTiff(100, 8, COMPRESSION_NONE, 10000), d).ok());
    EXPECT_EQ(DibGetPixel(d, 50, 50), 0x80);
    // A flat image compresses strongly and guards the other side: too strict a limit on the ratio
    // would turn down a real file.
    const std::vector<uint8_t> flat =
        WriteFixture({.name = "flat",
                      .width = 3000,
                      .height = 3000,
                      .compression = COMPRESSION_LZW,
                      .sample = [](uint32_t, uint32_t, uint32_t) { return 5u; }});
    EXPECT_TRUE(DecodeTiff(flat, d).ok());  // 45 times smaller than its pixels
}

TEST(TiffCodec, WriteReadsBackExactly) {
    // None of the widths fills a whole number of 4-byte units, so each kind has padded rows; 13
    // and 9 one-bit pixels also end inside a byte.
    Dib grey = DibCreate(33, 7, 8), pal = DibCreate(5, 300, 8), rgb = DibCreate(3, 5, 24),
        bw = DibCreate(13, 3, 1), plane = DibCreate(9, 2, 1);
    // At 24 bits the factor 0x10307 gives red n, green 3n and blue 7n, so the channels differ:
    // pixel (0, 1) has n = 17 and becomes 0x113377. At 1 bit only the parity is kept.
    for (Dib* d : {&grey, &pal, &rgb, &bw, &plane})
        for (int y = 0; y < d->height(); ++y)
            for (int x = 0; x < d->width(); ++x)
                DibSetPixel(
                    *d, x, y,
                    static_cast<uint32_t>((x * 31 + y * 17) * (d->bitCount() == 24 ? 0x10307 : 1)) &
                        (d->bitCount() == 1 ? 1u : 0xFFFFFFu));
    for (int i = 0; i < 256; ++i)
        pal.setColor(i, {static_cast<uint8_t>(i), 9, static_cast<uint8_t>(255 - i)});
    plane.setColor(0, {255, 255, 255});  // an inverted two-colour table stays a palette
    plane.setColor(1, {255, 0, 0});
    // Bytes 24 and 28 of the bitmap header hold the pixels per metre across and down; 3937 x
    // 0.0254 is 99.9998 per inch.
    PutLe32(grey.bytes().data() + 24, 3937);  // 100 pixels per inch, about
    PutLe32(grey.bytes().data() + 28, 3937);
    for (const Dib* d : {&grey, &pal, &rgb, &bw, &plane}) {
        SCOPED_TRACE(d->bitCount());
        std::vector<uint8_t> file;
        ASSERT_TRUE(EncodeTiff(*d, file).ok());
        Dib back;
        TiffFacts facts;
        ASSERT_TRUE(DecodeTiff(file, back, &facts).ok());
        EXPECT_EQ(facts.compression, "LZW");
        EXPECT_EQ(back, *d);
    }
}

// Overwrites with garbage the coded bytes of the strips or tiles that `pick` names, after
// looking at the file's layout through libtiff.
void Garble(std::vector<uint8_t>& file, const std::function<std::vector<uint32_t>(TIFF*)>& pick) {
    // Only the bytes in memory change; the copy on disk lets libtiff say where each segment lies.
    // The filled ranges keep their length, so the offsets and byte counts in the directory stay
    // true.
    const TempDir dir;
    const std::string path = dir / "damaged.tif";
    // The temporary stream closes at the end of the statement, so the file is complete when
    // libtiff opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    // A failed ASSERT returns from Garble alone. The callers then hold a strip or tile count of 0
    // and stop at their own check of it.
    ASSERT_NE(tif, nullptr);
    for (const uint32_t segment : pick(tif)) {
        const uint64_t at = TIFFGetStrileOffset(tif, segment);
        const uint64_t n = TIFFGetStrileByteCount(tif, segment);
        std::fill(file.begin() + static_cast<ptrdiff_t>(at),
                  file.begin() + static_cast<ptrdiff_t>(at + n), 0xFF);
    }
    TIFFClose(tif);
}

// A strip whose codes are garbage, in the middle of a file of many strips, is reported as
// the one failing strip whatever the number of threads decoding the others.
TEST(TiffCodec, ADamagedStripIsReportedAlikeOnOneAndManyThreads) {
    Dib d = DibCreate(700, 900, 8);
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x) d.row(y)[x] = static_cast<uint8_t>(x * y + x / 7);
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeTiff(d, file).ok());
    uint32_t strips = 0, bad = 0;
    Garble(file, [&](TIFF* tif) {
        strips = TIFFNumberOfStrips(tif);
        bad = strips / 2;
        return std::vector<uint32_t>{bad};
    });
    ASSERT_GT(strips, 8u);
    std::string said;
    for (const int threads : {1, 8}) {
        SetThreadCount(threads);
        Dib back;
        const Status s = DecodeTiff(file, back);
        EXPECT_EQ(s.id(), msg::ImageError);
        EXPECT_TRUE(back.null());
        // The run on one thread comes first and sets the message that the run on 8 threads must
        // repeat word for word.
        if (threads == 1) {
            said = s.arg().text();
            EXPECT_NE(said.find("strip " + std::to_string(bad)), std::string::npos) << said;
        } else {
            EXPECT_EQ(s.arg().text(), said);
        }
    }
    // The count set in the loop outlasts this test, so it is put to 0 for the ones that follow.
    SetThreadCount(0);
}

// Two damaged tiles in different rows of tiles: the one first in the file is reported,
// whatever the number of threads decoding the others, and Cancel stops a tiled read.
TEST(TiffCodec, ADamagedTileIsReportedAlikeOnOneAndManyThreads) {
    std::vector<uint8_t> file = WriteFixture(
        {.name = "t",
         .width = 300,
         .height = 700,
         .compression = COMPRESSION_LZW,
         .tiled = true,
         .sample = [](uint32_t x, uint32_t r, uint32_t) { return (x * r + x / 7) & 255; }});
    // Width 300 needs 19 tiles across, rounding up. The damaged tiles are 5 * 19 + 3 = 98 and 40 *
    // 19 + 7 = 767, of 19 * 44 = 836 in all. They lie 35 rows of tiles apart, so with several
    // threads the later one could fail first.
    const uint32_t across = (300 + 15) / 16;
    const uint32_t first = 5 * across + 3, later = 40 * across + 7;
    uint32_t tiles = 0;
    Garble(file, [&](TIFF* tif) {
        tiles = TIFFNumberOfTiles(tif);
        return std::vector<uint32_t>{first, later};
    });
    ASSERT_EQ(tiles, across * ((700 + 15) / 16));
    ASSERT_LT(first, later);
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        SetThreadCount(threads);
        Dib back;
        const Status s = DecodeTiff(file, back);
        EXPECT_EQ(s.id(), msg::ImageError);
        EXPECT_TRUE(back.null());
        EXPECT_NE(s.arg().text().find("TIFF tile " + std::to_string(first) + " "),
                  std::string::npos)
            << s.arg().text();
        CancelAfter cancel(2);
        EXPECT_TRUE(
            DecodeTiff(
                WriteFixture(
                    {.name = "c", .width = 40, .height = 900, .tiled = true, .sample = Grey}),
                back, nullptr, {.progress = &cancel})
                .cancelled());
        // No further progress call may follow the one that cancels, on 8 threads as on one.
        EXPECT_EQ(cancel.calls(), 2);
        EXPECT_TRUE(back.null());
    }
    SetThreadCount(0);
}

TEST(TiffCodec, BadInputGivesAClearStatus) {
    const std::vector<uint8_t> good = WriteFixture(
        {.name = "g", .width = 64, .height = 64, .compression = COMPRESSION_LZW, .sample = Grey});
    std::vector<uint8_t> cut = good;  // strip data overwritten by garbage
    // Spares the 8-byte header, so the file still passes for a TIFF and has to fail at a later
    // stage than the first case.
    std::fill(cut.begin() + 8, cut.begin() + 400, 0xFF);
    std::vector<uint8_t> badOffset = {'I', 'I', 42, 0, 0xF0, 0xFF, 0, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* says;
        // Has a default so that only the last case needs to name a limit: 1 << 20 is 1048576
        // bytes, and its 3000 x 3000 image needs 9000000.
        DecodeLimits limits = {};
    };
    const Case cases[] = {
        {"not a TIFF", {'B', 'M', 0, 0}, "not a TIFF"},
        {"directory beyond the end", badOffset, "damaged"},
        {"strips cut off", cut, "cannot be read"},
        {"too wide", WriteFixture({.name = "w", .width = 40000, .height = 1, .sample = Grey}),
         "at most 32767"},
        {"over the allocation limit",
         WriteFixture({.name = "l",
                       .width = 3000,
                       .height = 3000,
                       .compression = COMPRESSION_LZW,
                       .sample = Grey}),
         "more than the limit",
         {.maxImageBytes = 1 << 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a real image, so the null check proves that a failed decode clears what the
        // caller passed in.
        Dib d = DibCreate(1, 1, 8);
        const Status s = DecodeTiff(c.file, d, nullptr, c.limits);
        EXPECT_EQ(s.id(), msg::ImageError);
        EXPECT_NE(s.arg().text().find(c.says), std::string::npos) << s.arg().text();
        EXPECT_TRUE(d.null());
    }
}

// Cancel reaches the reader through the progress pointer in its limits and the writer through an
// argument of its own; both report it through cancelled().
TEST(TiffCodec, CancelLeavesNoImage) {
    const std::vector<uint8_t> file =
        WriteFixture({.name = "c", .width = 8, .height = 100, .sample = Grey});
    CancelAfter cancel(3);
    Dib d;
    EXPECT_TRUE(DecodeTiff(file, d, nullptr, {.progress = &cancel}).cancelled());
    EXPECT_TRUE(d.null());
    std::vector<uint8_t> out;
    CancelAfter cancelWrite(1);
    EXPECT_TRUE(EncodeTiff(DibCreate(1000, 1000, 8), out, &cancelWrite).cancelled());
}

}  // namespace
}  // namespace orvel::test
