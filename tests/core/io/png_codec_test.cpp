/*
 * Checks the PNG codec in both directions. For reading, a fixture writer built on libpng makes
 * files of many colour types and depths from sample functions, and each decoded pixel is compared
 * with a second function that states the expected value. For writing, images are encoded and must
 * come back equal. Bad, oversized and cancelled input must leave the output image null. Two row
 * orders meet here: fixtures count rows from the top of the file, while the decoded image stores
 * the bottom row first.
 */
#include "core/io/png_codec.h"

#include <gtest/gtest.h>

#include <png.h>

#include <zlib.h>

#include <csetjmp>
#include <functional>
#include <string>

#include "core/base/msg.h"
#include "core/base/progress.h"

namespace orvel::test {
namespace {

// A PNG fixture written with libpng itself, so that every colour type and depth the reader
// meets can be made. `sample(x, r, c)` gives sample c of pixel x in file row r (row 0 is the
// top row of the file).
struct PngFields {
    const char* name;
    uint32_t width = 5, height = 3;
    int depth = 8, colorType = PNG_COLOR_TYPE_GRAY;
    bool interlaced = false;
    std::function<uint32_t(uint32_t x, uint32_t r, uint32_t c)> sample;
    // Written as the PLTE chunk only when it is not empty; PNG requires one for the palette colour
    // type.
    std::vector<png_color> palette;
    bool trns = false;
};

struct Sink {
    std::vector<uint8_t> bytes;
};

// libpng calls this for each piece of output, so the bytes are appended. The Sink is the pointer
// handed to png_set_write_fn.
void Append(png_structp png, png_bytep p, size_t n) {
    auto* s = static_cast<Sink*>(png_get_io_ptr(png));
    s->bytes.insert(s->bytes.end(), p, p + n);
}

bool WritePng(const PngFields& f, const std::vector<std::vector<uint8_t>>& rows, Sink& sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports a fatal error by jumping back to this setjmp,
    // which then returns non-zero. Any libpng call below can therefore end up in this branch.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // The output function, header and palette must all be set before png_write_info, which writes
    // them out.
    png_set_write_fn(png, &sink, Append, nullptr);
    png_set_IHDR(png, info, f.width, f.height, f.depth, f.colorType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty())
        png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    png_byte alpha[1] = {0};
    png_color_16 key{};
    if (f.trns) png_set_tRNS(png, info, alpha, 1, &key);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    // The cast is needed because libpng takes non-const row pointers, though writing only reads
    // the rows. png_write_image makes the seven passes itself for interlaced files.
    for (auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Packs the samples into rows as PNG stores them, then writes the file. A grey or palette pixel
// has one sample, and pixels under 8 bits share bytes.
std::vector<uint8_t> Fixture(const PngFields& f) {
    const int channels = f.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : f.colorType == PNG_COLOR_TYPE_RGB     ? 3
                         : f.colorType == PNG_COLOR_TYPE_GA      ? 2
                                                                 : 1;
    std::vector<std::vector<uint8_t>> rows(f.height);
    for (uint32_t r = 0; r < f.height; ++r) {
        auto& row = rows[r];
        // Rounded up to whole bytes: 17 pixels of 4 bits are 68 bits, so 9 bytes. The zero fill
        // matters because small samples are ORed in.
        row.assign((size_t{f.width} * channels * f.depth + 7) / 8, 0);
        for (uint32_t x = 0; x < f.width; ++x)
            for (int c = 0; c < channels; ++c) {
                const uint32_t v = f.sample(x, r, c);
                const size_t bit = (size_t{x} * channels + c) * f.depth;
                // PNG stores 16-bit samples with the high byte first.
                if (f.depth == 16) {
                    row[bit / 8] = static_cast<uint8_t>(v >> 8);
                    row[bit / 8 + 1] = static_cast<uint8_t>(v);
                } else {
                    // The first pixel takes the highest bits. For depth 2 and x = 1, bit is 2 and
                    // the shift is 8 - 2 - 2 = 4, so the sample lands in bits 5 and 4. At depth 8
                    // the shift is 0.
                    row[bit / 8] |= static_cast<uint8_t>(v << (8 - f.depth - bit % 8));
                }
            }
    }
    Sink sink;
    // An ASSERT cannot be used in a function that returns a value, so a failed write is recorded
    // and the test goes on with the bytes it has.
    EXPECT_TRUE(WritePng(f, rows, sink)) << f.name;
    return sink.bytes;
}

// What the reader must make of each kind of file: depth and table, and the value of
// pixel x in file row r (grey or palette index, or B G R packed as 0xBBGGRR).
struct Case {
    PngFields fields;
    // The depth of the decoded image, not of the file: grey of 2 or 4 bits is expected as 8 bits.
    int bits;
    std::function<uint32_t(uint32_t x, uint32_t r)> want;
    const char* note = nullptr;  // a word every note list must hold
};

// PNG header numbers are big-endian: 40000 becomes 00 00 9C 40.
void PutBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Reads one pixel by its file row, turning the row order round: in an image 3 high, file row 0 is
// image row 2. The 24-bit result has blue, the first byte in memory, in its highest byte.
uint32_t Pixel(const Dib& d, uint32_t x, uint32_t fileRow) {
    const uint8_t* row = d.row(d.height() - 1 - static_cast<int>(fileRow));
    if (d.bitCount() == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
    if (d.bitCount() == 8) return row[x];
    return uint32_t{row[3 * x]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2];
}

// Grey of 2 and 4 bits is widened so that full white stays 255, as 3·85 and 15·17. In the 16-bit
// case, x = 1 lies 510 into a range of 2040, which is 63.75 of 255 and rounds to 64; the formula
// gives (510 + 4) / 8 = 64.
TEST(PngCodec, ReadsEveryColourTypeAndDepth) {
    auto xy = [](uint32_t x, uint32_t r, uint32_t) { return (x + 2 * r) % 2; };
    // Each channel differs by one, so a swap of channels shows. The largest value, 10·3 + 50·2 + 2
    // + 1 = 133, fits a byte.
    auto rgb = [](uint32_t x, uint32_t r, uint32_t c) { return 10 * x + 50 * r + c + 1; };
    const std::vector<png_color> pal = {{0, 0, 0}, {200, 10, 30}, {5, 250, 7}, {1, 2, 3}};
    const Case cases[] = {
        {{"grey1", 11, 3, 1, PNG_COLOR_TYPE_GRAY, false, xy},
         1,
         [](uint32_t x, uint32_t r) { return (x + 2 * r) % 2; }},
        {{"grey2", 5, 3, 2, PNG_COLOR_TYPE_GRAY, false, [](auto x, auto, auto) { return x % 4; }},
         8,
         [](uint32_t x, uint32_t) { return x % 4 * 85; }},
        {{"grey4", 17, 2, 4, PNG_COLOR_TYPE_GRAY, false, [](auto x, auto, auto) { return x % 16; }},
         8,
         [](uint32_t x, uint32_t) { return x % 16 * 17; }},
        {{"grey8", 5, 3, 8, PNG_COLOR_TYPE_GRAY, false,
          [](auto x, auto r, auto) { return 40 * x + r; }},
         8,
         [](uint32_t x, uint32_t r) { return 40 * x + r; }},
        // 16 bits: the range 1000 … 1000 + 4·510 is stretched to 0 … 255.
        {{"grey16", 5, 1, 16, PNG_COLOR_TYPE_GRAY, false,
          [](auto x, auto, auto) { return 1000 + 510 * x; }},
         8,
         [](uint32_t x, uint32_t) { return (510 * x + 4) / 8; },  // rounded
         "scaled"},
        {{"grey+alpha", 4, 2, 8, PNG_COLOR_TYPE_GA, false,
          [](auto x, auto r, auto c) { return c ? 0 : 60 * x + r; }},
         8,
         [](uint32_t x, uint32_t r) { return 60 * x + r; },
         "transparency"},
        {{"palette2", 6, 2, 2, PNG_COLOR_TYPE_PALETTE, false,
          [](auto x, auto r, auto) { return (x + r) % 4; }, pal},
         8,
         [](uint32_t x, uint32_t r) { return (x + r) % 4; }},
        {{"rgb8", 4, 3, 8, PNG_COLOR_TYPE_RGB, false, rgb},
         24,
         [&](uint32_t x, uint32_t r) {
             // Pixel packs blue highest, so sample 2 goes first: x = 1, r = 1 has red 61, green 62
             // and blue 63 and gives 0x3F3E3D.
             return rgb(x, r, 2) << 16 | rgb(x, r, 1) << 8 | rgb(x, r, 0);
         }},
        {{"rgb16", 4, 3, 16, PNG_COLOR_TYPE_RGB, false,
          [&](auto x, auto r, auto c) { return rgb(x, r, c) << 8 | 0x7F; }},
         24,
         [&](uint32_t x, uint32_t r) {
             // The low byte 0x7F must vanish. For these values, dropping it and rounding by 257
             // give the same result: 0x3D7F is 15743, and 15743 / 257 is about 61.3, so 61 either
             // way.
             return rgb(x, r, 2) << 16 | rgb(x, r, 1) << 8 | rgb(x, r, 0);
         },
         "16-bit"},
        {{"rgba", 4, 3, 8, PNG_COLOR_TYPE_RGB_ALPHA, false,
          [&](auto x, auto r, auto c) { return c == 3 ? 128 : rgb(x, r, c); }},
         24,
         [&](uint32_t x, uint32_t r) {
             // The colours are expected as stored, not blended by the alpha of 128; the loss is
             // only reported in a note.
             return rgb(x, r, 2) << 16 | rgb(x, r, 1) << 8 | rgb(x, r, 0);
         },
         "transparency"},
        // Interlacing fills the rows in seven passes; the image must be the same.
        {{"interlaced", 13, 11, 8, PNG_COLOR_TYPE_GRAY, true,
          [](auto x, auto r, auto) { return 7 * x + 13 * r; }},
         8,
         [](uint32_t x, uint32_t r) { return 7 * x + 13 * r; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.name);
        const auto file = Fixture(c.fields);
        ASSERT_TRUE(LooksLikePng(file));
        Dib d;
        PngFacts facts;
        ASSERT_TRUE(DecodePng(file, d, &facts).ok());
        ASSERT_EQ(d.bitCount(), c.bits);
        ASSERT_EQ(d.width(), static_cast<int>(c.fields.width));
        ASSERT_EQ(d.height(), static_cast<int>(c.fields.height));
        for (uint32_t r = 0; r < c.fields.height; ++r)
            for (uint32_t x = 0; x < c.fields.width; ++x)
                ASSERT_EQ(Pixel(d, x, r), c.want(x, r)) << "x " << x << " file row " << r;
        if (c.fields.colorType == PNG_COLOR_TYPE_PALETTE) {
            for (size_t i = 0; i < pal.size(); ++i)
                EXPECT_EQ(d.color(static_cast<int>(i)),
                          (Rgb{pal[i].red, pal[i].green, pal[i].blue}));
            // The file gives four colours; table entries beyond them must be black.
            EXPECT_EQ(d.color(200), (Rgb{0, 0, 0}));
        } else if (c.bits == 8) {
            EXPECT_TRUE(DibIsGray8(d));
        }
        if (c.note) {
            // The notes are joined because the word may stand in any one of them.
            std::string all;
            for (const auto& n : facts.notes) all += n + "\n";
            EXPECT_NE(all.find(c.note), std::string::npos) << all;
        } else {
            // Calling front() is harmless on an empty list here, since gtest evaluates the
            // streamed text only when the check fails.
            EXPECT_TRUE(facts.notes.empty()) << facts.notes.front();
        }
    }
}

// Makes a test image whose bytes vary along and between rows, so shifted or flipped rows would
// show. Whole rows are filled first, padding included, and the padding is cleared afterwards.
Dib Filled(int w, int h, int bits) {
    Dib d = DibCreate(w, h, bits);
    for (int y = 0; y < h; ++y)
        for (size_t i = 0; i < d.stride(); ++i)
            d.row(y)[i] = static_cast<uint8_t>(bits == 1 ? 0xA5 ^ y : 31 * i + 7 * y);
    if (bits == 1) {  // the padding past the last pixel stays clear, as the reader leaves it
        for (int y = 0; y < h; ++y) {
            uint8_t* r = d.row(y);
            // For a width of 13, five pixels lie in the last byte: 0xFF00 >> 5 ends in 0xF8, which
            // keeps the top five bits. When the width is a multiple of 8 there is no partly used
            // byte to mask.
            if (w % 8) r[w / 8] &= static_cast<uint8_t>(0xFF00u >> (w % 8));
            for (size_t i = (w + 7) / 8; i < d.stride(); ++i) r[i] = 0;
        }
    } else {
        // 7 pixels of 24 bits use 21 bytes; the rest of the stride is padding.
        const size_t used = size_t(w) * bits / 8;
        for (int y = 0; y < h; ++y)
            for (size_t i = used; i < d.stride(); ++i) d.row(y)[i] = 0;
    }
    return d;
}

// Every image the program can hold comes back exactly: grey, any other table, 1 bit, 24 bits.
TEST(PngCodec, WritesWhatItReadsBackExactly) {
    Dib tinted = Filled(9, 4, 8);
    // Green runs against red and blue is fixed, so this table cannot be stored as grey and must
    // survive as a palette.
    for (int i = 0; i < 256; ++i)
        tinted.setColor(i, {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 9});
    Dib redWhite = Filled(13, 3, 1);
    // A 1-bit grey PNG can only mean black and white, so the red entry needs a palette too.
    redWhite.setColor(0, {255, 0, 0});
    const std::pair<const char*, Dib> images[] = {
        {"grey", Filled(9, 4, 8)},  {"palette", tinted},          {"one bit", Filled(13, 3, 1)},
        {"one bit, red", redWhite}, {"colour", Filled(7, 5, 24)},
    };
    for (const auto& [name, dib] : images) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> file;
        ASSERT_TRUE(EncodePng(dib, file).ok());
        Dib back;
        ASSERT_TRUE(DecodePng(file, back).ok());
        EXPECT_TRUE(back == dib);
    }
}

TEST(PngCodec, RefusesBadFilesWithoutAnImage) {
    const auto good = Fixture({"grey8", 40, 30, 8, PNG_COLOR_TYPE_GRAY, false,
                               [](auto x, auto r, auto) { return x ^ r; }});
    // Works on a copy, so the cases do not affect each other; at() throws if a patch would run
    // past the end.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        auto f = good;
        for (size_t i = 0; i < bytes.size(); ++i) f.at(at + i) = bytes[i];
        return f;
    };
    // Width is at 16, height at 20; the IHDR CRC at 29 is recomputed for size cases.
    auto withSides = [&](uint32_t w, uint32_t h) {
        auto f = good;
        PutBe32(f.data() + 16, w);
        PutBe32(f.data() + 20, h);
        // The CRC covers the chunk type and its data, 4 + 13 = 17 bytes from offset 12. Without a
        // matching CRC the file would be refused for that, and the size checks would go untested.
        PutBe32(f.data() + 29, static_cast<uint32_t>(crc32(0, f.data() + 12, 17)));
        return f;
    };
    // The cut of 20 bytes takes the 12-byte IEND chunk and the last 8 bytes of the pixel chunk,
    // which include its CRC.
    const std::pair<const char*, std::vector<uint8_t>> bad[] = {
        {"signature only", {good.begin(), good.begin() + 8}},
        {"cut in the pixels", {good.begin(), good.begin() + static_cast<long>(good.size()) - 20}},
        {"bad header CRC", patched(29, {0, 0, 0, 0})},
        {"wider than the side limit", withSides(40000, 2)},
        {"zero height", withSides(4, 0)},
    };
    for (const auto& [name, file] : bad) {
        SCOPED_TRACE(name);
        // Starts out holding an image, so that the null check shows the decoder cleared it.
        Dib d = DibCreate(2, 2, 8);
        const Status s = DecodePng(file, d);
        EXPECT_EQ(s.id(), msg::ImageError);
        EXPECT_FALSE(s.arg().text().empty());
        EXPECT_TRUE(d.null());
    }
    Dib d;
    // The same good file fails here only because its 40 × 30 = 1200 bytes of pixels exceed the
    // limit.
    EXPECT_FALSE(DecodePng(good, d, nullptr, {.maxImageBytes = 100}).ok());
    EXPECT_TRUE(d.null());
}

TEST(PngCodec, CancelLeavesNoImage) {
    const auto file = Fixture({"tall", 3, 2000, 8, PNG_COLOR_TYPE_GRAY, false,
                               [](auto, auto r, auto) { return r & 255; }});
    CancelAfter cancel(1);
    Dib d;
    // Cancelling has its own status, apart from the image error of a bad file, but the output must
    // be null in both cases.
    EXPECT_TRUE(DecodePng(file, d, nullptr, {.progress = &cancel}).cancelled());
    EXPECT_TRUE(d.null());
}

}  // namespace
}  // namespace orvel::test
