// Every threaded operation gives the same bytes with one thread and with eight, and with
// each vector path the processor runs; progress is only ever reported from the caller.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <tiffio.h>

#include "core/base/parallel.h"
#include "core/base/prompter.h"
#include "core/base/simd.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"
#include "core/io/tiff_codec.h"
#include "core/measure/full_count.h"
#include "core/measure/full_count_command.h"
#include "core/measure/object_labelling.h"
#include "core/overlay/binary_filters.h"
#include "core/overlay/threshold.h"
#include "core/process/clearfield.h"
#include "core/process/gray_filters.h"
#include "core/process/histogram.h"
#include "core/process/image_math.h"
#include "core/process/mono.h"
#include "core/process/remap.h"
#include "core/worksheet/column_table.h"
#include "temp_dir.h"

namespace orvel::test {
namespace {

// The pixels depend on the arguments alone, as mt19937 repeats its sequence for a given seed;
// every run of an operation can therefore rebuild identical input. `bits` must be 8 or 24: other
// values are filled as one byte per pixel, which is more than a 1-bit row has room for.
Dib Noise(int w, int h, int bits, unsigned seed) {
    Dib d = DibCreate(w, h, bits);
    std::mt19937 rng(seed);
    const int bytes = bits == 24 ? 3 * w : w;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = d.row(y);
        // Runs of equal levels as well as noise, so that ties and flat areas occur.
        for (int x = 0; x < bytes; ++x)
            row[x] = (rng() % 4 == 0) ? 128 : static_cast<uint8_t>(rng());
    }
    return d;
}

// Makes a 1-bit image in which each pixel is set with probability `density`. The same seed repeats
// the same plane within one build, which is enough here because results are compared with each
// other and not with stored data.
Dib NoisePlane(int w, int h, unsigned seed, double density) {
    Dib d = DibCreate(w, h, 1);
    MaskPrepare(d);
    std::mt19937 rng(seed);
    std::bernoulli_distribution bit(density);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.plane().set(x, y, bit(rng));
    return d;
}

// A tiled TIFF of `d` (8-bit or 1-bit grey), written by libtiff. libtiff writes only tile
// sides that are multiples of 16; a 1-bit tile `tileWidth` wide whose rows take the same
// bytes as a multiple of 16 does (12, 28, …) is written that wide, over a stand-in image
// width with as many tiles across, and the two tags are then set to the real values.
std::vector<uint8_t> TiledTiff(const Dib& d, uint32_t tileWidth, uint16_t compression) {
    const uint32_t w = static_cast<uint32_t>(d.width()), h = static_cast<uint32_t>(d.height());
    const uint16_t bits = static_cast<uint16_t>(d.bitCount());
    // For w = 37 and 12-wide tiles, `written` is 27 / 16 * 16 = 16 and `across` is 48 / 12 = 4.
    // The check below holds because 16 and 12 pixels both take 2 bytes; a width of 20 would fail
    // it, since 32 pixels take 4 bytes and 20 take 3.
    const uint32_t written = (tileWidth + 15) / 16 * 16, across = (w + tileWidth - 1) / tileWidth;
    EXPECT_TRUE(written == tileWidth || (bits == 1 && (written + 7) / 8 == (tileWidth + 7) / 8));
    const TempDir dir;
    const std::string path = dir / "tiled.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    // ASSERT macros return without a value and so can't be used in this function; the failure is
    // recorded and an empty file returned.
    if (!tif) {
        ADD_FAILURE() << "cannot write " << path;
        return {};
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, written == tileWidth ? w : across * written);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, written);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    // The tile size is worked out from the tags, so they must all be set before this.
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
    const size_t rowBytes = static_cast<size_t>(TIFFTileRowSize(tif));
    for (uint32_t ty = 0; ty < h; ty += 16)
        for (uint32_t k = 0; k < across; ++k) {
            // Clears the previous tile's pixels, so the parts of edge tiles that lie outside the
            // image are zero.
            std::fill(tile.begin(), tile.end(), 0);
            for (uint32_t r = 0; r < 16 && ty + r < h; ++r) {
                // Dib rows run from the bottom up and TIFF rows from the top down: with h = 20, ty
                // = 16 and r = 2, file row 18 is Dib row 1.
                const uint8_t* src = d.row(static_cast<int>(h - 1 - ty - r));  // file row ty + r
                uint8_t* dst = tile.data() + rowBytes * r;
                for (uint32_t i = 0; i < tileWidth && k * tileWidth + i < w; ++i) {
                    const uint32_t x = k * tileWidth + i;
                    // A 1-bit row is packed with the leftmost pixel in the highest bit. For
                    // 12-wide tiles, the first pixel of tile 1 is x = 12: it is read from byte 1
                    // with mask 0x08 and stored in byte 0 with mask 0x80.
                    if (bits == 8)
                        dst[i] = src[x];
                    else if (src[x / 8] & (0x80 >> (x % 8)))
                        dst[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
                }
            }
            // The position is given in the written grid, hence k * written: tile 3 of 16-wide
            // tiles starts at 48, whereas 3 × 12 = 36 would fall in tile 2.
            EXPECT_GE(TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, k * written, ty, 0, 0),
                                           tile.data(), static_cast<tmsize_t>(tile.size())),
                      0);
        }
    // Closing writes the directory and flushes the file, so it has to come before the file is read
    // back.
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (written == tileWidth) return file;
    // The first directory's entries (little-endian, as libtiff writes on this machine).
    auto get = [&](size_t at, int n) {
        // Bytes are taken from the highest down: 0x10 0x01 in the file gives 0x0110. The use of
        // at() turns a bad offset into an exception instead of a stray read.
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | file.at(at + static_cast<size_t>(i));
        return v;
    };
    // 0x4949 is the "II" mark of a little-endian file, the byte order that `get` and the patching
    // below assume.
    EXPECT_EQ(get(0, 2), 0x4949u);
    const uint32_t ifd = get(4, 4), entries = get(ifd, 2);
    for (uint32_t e = 0; e < entries; ++e) {
        // A directory is a 2-byte entry count followed by 12-byte entries, each with tag, type,
        // count and value, the value at offset 8. With the directory at 8, entry 1 starts at 8 + 2
        // + 12 = 22 and its value at 30.
        const size_t at = ifd + 2 + 12 * size_t{e};
        const uint32_t tag = get(at, 2), type = get(at + 2, 2);
        // Zero marks an entry to leave alone; neither of the two widths can be zero.
        const uint32_t value = tag == TIFFTAG_IMAGEWIDTH  ? w
                               : tag == TIFFTAG_TILEWIDTH ? tileWidth
                                                          : 0;
        if (value == 0) continue;
        // A SHORT fills only the first two bytes of the 4-byte value field, so writing four would
        // go beyond the value itself.
        for (int i = 0; i < (type == TIFF_SHORT ? 2 : 4); ++i)
            file.at(at + 8 + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
    }
    return file;
}

/// Restores the thread count and vector path a test changed.
struct Restore {
    // Read when the object is created, so a test must declare its Restore before it changes the
    // level.
    SimdLevel simd = ActiveSimd();
    ~Restore() {
        // The count goes back to zero, not to a saved number; only the vector path is remembered.
        SetThreadCount(0);
        SetSimdLevel(simd);
    }
};

/// Records the threads that report progress.
class ThreadRecorder final : public Progress {
  public:
    // Answering false lets the operation carry on. The set has no lock, since steps are expected
    // from the calling thread alone.
    bool Step(int64_t, int64_t) override {
        threads.insert(std::this_thread::get_id());
        return false;
    }
    std::set<std::thread::id> threads;
};

/// An operation under test: runs on fresh inputs of the given size and returns its bytes.
struct Operation {
    std::string name;
    // Must build its inputs from fixed seeds on every call: the results of many calls are compared
    // byte for byte, so anything carried over from one call to the next would look like a
    // threading difference.
    std::function<std::vector<uint8_t>(int w, int h, Progress&)> run;
};

std::vector<uint8_t> Bytes(const Dib& d) {
    std::vector<uint8_t> out;
    for (int y = 0; y < d.height(); ++y) {
        const uint8_t* r = d.row(y);
        // Only bytes that hold pixels are copied, so row padding can't cause a mismatch. A 1-bit
        // row of 37 pixels gives 5 bytes; its last 3 bits lie beyond the image yet are still
        // compared, so operations must leave them the same on every path.
        const int n =
            d.bitCount() == 1 ? (d.width() + 7) / 8 : d.width() * (d.bitCount() == 24 ? 3 : 1);
        out.insert(out.end(), r, r + n);
    }
    return out;
}

// Builds the list of cases that the test below runs at every size, thread count and vector level.
// The lambdas capture their parameters by value, because they run after the loops and this
// function have ended. Checks inside them use EXPECT, as they return a value.
std::vector<Operation> Operations() {
    std::vector<Operation> ops;
    const GrayFilterTable table = InitialGrayFilterTable();
    for (int i = 0; i < kGrayFilterCount; ++i) {
        // Filters run once with the rank from the table, except those of the Rank pass, which run
        // with each rank from 1 to 9.
        std::vector<int> ranks = {table[static_cast<size_t>(i)].rank};
        if (table[static_cast<size_t>(i)].pass == FilterPass::Rank)
            ranks = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        for (int rank : ranks) {
            GrayFilter f = table[static_cast<size_t>(i)];
            f.rank = static_cast<int16_t>(rank);
            f.iterations = 3;
            // Over pixels of 255 the positive weights alone add up to 1112 × 255 = 283,560, well
            // past 16 bits, so a vector path that summed in 16-bit lanes would differ.
            if (i == kFilterCustom) f.kernel = {3, -7, 100, 0, 999, -99, 5, 5, -1};  // wide sums
            ops.push_back({std::string(f.name) + " rank " + std::to_string(rank),
                           [f](int w, int h, Progress& p) {
                               Dib d = Noise(w, h, 8, 1);
                               EXPECT_TRUE(ApplyGrayFilter(d, f, p).ok());
                               return Bytes(d);
                           }});
        }
    }
    for (MathOperation op : {MathOperation::Add, MathOperation::Subtract, MathOperation::Average})
        ops.push_back(
            {"math " + std::to_string(static_cast<int>(op)), [op](int w, int h, Progress& p) {
                 Dib out;
                 EXPECT_TRUE(CombineImages(Noise(w, h, 8, 2), Noise(w, h, 8, 3), op, out, p).ok());
                 return Bytes(out);
             }});
    for (int ranges : {1, 3, 6})  // the vector paths take up to four ranges
        ops.push_back({"threshold " + std::to_string(ranges), [ranges](int w, int h, Progress& p) {
                           LevelSet levels{};
                           // Each range covers 17 levels: 0–16, 40–56, 80–96 and so on up to
                           // 200–216. Level 128, which Noise makes common, is therefore selected
                           // only in the case with six ranges.
                           for (int k = 0; k < ranges; ++k)
                               for (int v = 40 * k; v < 40 * k + 17; ++v) SetLevel(levels, v, true);
                           Dib plane = DibCreate(w, h, 1);
                           MaskPrepare(plane);
                           EXPECT_TRUE(
                               FillThresholdPlane(Noise(w, h, 8, 4), levels, plane, p).ok());
                           return Bytes(plane);
                       }});
    ops.push_back({"mono 24-bit", [](int w, int h, Progress& p) {
                       Dib out;
                       EXPECT_TRUE(ConvertToMono(Noise(w, h, 24, 5), out, p).ok());
                       return Bytes(out);
                   }});
    ops.push_back({"mono palette", [](int w, int h, Progress& p) {
                       Dib in = Noise(w, h, 8, 6);
                       Palette pal = in.palette();
                       // Seeded anew in each run. The braces below guarantee left-to-right
                       // evaluation, so every entry gets the same three draws each time.
                       std::mt19937 rng(9);
                       for (int v = 0; v < 256; ++v)
                           pal[v] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                                     static_cast<uint8_t>(rng())};
                       in.setPalette(pal);
                       Dib out;
                       EXPECT_TRUE(ConvertToMono(in, out, p).ok());
                       return Bytes(out);
                   }});
    ops.push_back({"histogram", [](int w, int h, Progress& p) {
                       Histogram counts{};
                       EXPECT_TRUE(ComputeHistogram(Noise(w, h, 8, 7), counts, p).ok());
                       std::vector<uint8_t> out(sizeof counts);
                       std::memcpy(out.data(), counts.data(), sizeof counts);
                       return out;
                   }});
    for (int kind = 0; kind < 10; ++kind)
        ops.push_back({"binary filter " + std::to_string(kind), [kind](int w, int h, Progress& p) {
                           BinaryFilterSettings s;
                           s.kind = static_cast<BinaryFilterKind>(kind);
                           s.iterations = 3;
                           const Dib src = NoisePlane(w, h, 8, 0.5);
                           Dib dst;
                           EXPECT_TRUE(FilterPlane(src, dst, s, p).ok());
                           Dib inPlace = src;  // the destination may be the source
                           // Must equal the result with a separate destination; a row overwritten
                           // while a neighbour still needs its old pixels would show up here.
                           EXPECT_TRUE(FilterPlane(inPlace, inPlace, s, p).ok());
                           EXPECT_TRUE(inPlace == dst);
                           return Bytes(dst);
                       }});
    ops.push_back(
        {"labelling", [](int w, int h, Progress& p) {
             CountWorkspace ws;
             LabelResult r;
             EXPECT_TRUE(
                 LabelObjects(NoisePlane(w, h, 10, 0.45).plane(), ws, p, &r, LabelLimit::None)
                     .ok());
             std::vector<uint8_t> out(ws.labels.size() * sizeof(Label));
             std::memcpy(out.data(), ws.labels.data(), out.size());
             // Counts the same plane without a label workspace. Its numbers are appended beside
             // those of LabelObjects, so each is held to its own reference; the two are not
             // compared with each other here.
             LabelResult counted;
             EXPECT_TRUE(
                 CountObjects(NoisePlane(w, h, 10, 0.45).plane(), p, &counted, LabelLimit::None)
                     .ok());
             // Numbers are stored low byte first: 258 becomes 2, 1, 0, 0.
             for (int v : {r.objects, r.provisional, counted.objects, counted.provisional})
                 for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
             return out;
         }});
    ops.push_back({"labelling that halts at the limit", [](int w, int, Progress& p) {
                       // Noise: runs that open labels and runs that continue them in every row,
                       // tall enough for the count to halt part way up. One fixed size, once.
                       if (w != 257) return std::vector<uint8_t>{};
                       // Static, because building 7.68 million random pixels for every run would
                       // be slow; being const, the plane can be shared between runs. Width 257
                       // occurs once in the list of sizes, and at all others the case returns
                       // nothing.
                       static const Dib d = NoisePlane(640, 12000, 19, 0.45);
                       CountWorkspace ws;
                       LabelResult r;
                       // No limit is passed, so the default one applies, unlike the
                       // LabelLimit::None used in the other labelling cases.
                       EXPECT_TRUE(LabelObjects(d.plane(), ws, p, &r).ok());
                       // Without a halt this case would only repeat the plain labelling one.
                       EXPECT_TRUE(r.halted);
                       std::vector<uint8_t> out(ws.labels.size() * sizeof(Label));
                       std::memcpy(out.data(), ws.labels.data(), out.size());
                       // Including rowsLabelled requires the halt to fall on the same row however
                       // the rows are shared between threads.
                       for (int v : {r.objects, r.provisional, r.rowsLabelled})
                           for (int k = 0; k < 4; ++k)
                               out.push_back(static_cast<uint8_t>(v >> (8 * k)));
                       return out;
                   }});
    ops.push_back({"clearfield", [](int w, int h, Progress& p) {
                       Dib field = Noise(w, h, 8, 15);
                       // Setting the lowest bit makes every field level odd and so never zero: 128
                       // becomes 129, 0 becomes 1.
                       for (int y = 0; y < h; ++y)
                           for (int x = 0; x < w; ++x) field.row(y)[x] |= 1;
                       Dib out;
                       const Status s = CorrectByClearfield(Noise(w, h, 8, 16), field, out, p);
                       std::vector<uint8_t> bytes = Bytes(out);
                       // The status is compared instead of being required to be ok, so its outcome
                       // too must not depend on threads or vectors.
                       bytes.push_back(static_cast<uint8_t>(s.id()));
                       return bytes;
                   }});
    ops.push_back({"remap", [](int w, int h, Progress& p) {
                       ImageRecord record = CreateImageRecord("t");
                       record.SetImage(Noise(w, h, 8, 17));
                       std::mt19937 rng(18);
                       for (int v = 0; v < 256; ++v)
                           record.palette[v] = {static_cast<uint8_t>(rng()),
                                                static_cast<uint8_t>(rng()),
                                                static_cast<uint8_t>(rng())};
                       EXPECT_TRUE(RemapPixelsThroughLut(record, p).ok());
                       return Bytes(record.display);
                   }});
    // The gather and the TIFF strips share out rows by the band of 64 K pixels and the strip
    // of 64 KB, so these run on taller images to meet several bands.
    for (const bool whole : {true, false}) {
        ops.push_back(
            {std::string("label and gather, ") + (whole ? "whole" : "fractional") + " intensities",
             [whole](int w, int h, Progress& p) {
                 // At 257 × 263 the plane has 257 × 2104 = 540,728 pixels, a little over eight
                 // bands of 65,536.
                 const Dib plane = NoisePlane(w, 8 * h, 19, 0.42);
                 const Dib image = Noise(w, 8 * h, 8, 20);
                 std::array<double, 256> table{};
                 // Whole intensities run from -200 to 565, and sums of them are exact in a double.
                 // Fractional ones get rounded, so their sums depend on the order of addition;
                 // they match only if that order stays the same for every thread count.
                 for (int v = 0; v < 256; ++v)
                     table[static_cast<size_t>(v)] = whole ? 3 * v - 200 : v * 0.37 + 0.1;
                 CountWorkspace ws;
                 ObjectTable objects;
                 LabelResult r;
                 EXPECT_TRUE(LabelAndGather(plane.plane(), image, table, ws, objects, p, &r,
                                            LabelLimit::None)
                                 .ok());
                 std::vector<uint8_t> out;
                 auto put = [&](const auto& v) {
                     const auto* b = reinterpret_cast<const uint8_t*>(&v);
                     out.insert(out.end(), b, b + sizeof v);
                 };
                 // Fields are copied one by one and not as a whole record, since padding between
                 // them has no defined content and could differ between equal objects.
                 for (const ObjectRecord& o : objects.records) {
                     for (int16_t v : {o.startX, o.startY, o.xMin, o.xMax, o.yMin, o.yMax}) put(v);
                     put(o.objId);
                     put(o.pixelCount);
                     for (uint64_t v : {o.sumX, o.sumY}) put(v);
                     for (double v : {o.sumI, o.sumIX, o.sumIY}) put(v);
                     for (uint32_t v : {o.horizontal, o.vertical, o.corners}) put(v);
                 }
                 put(r.objects);
                 const auto* l = reinterpret_cast<const uint8_t*>(ws.labels.data());
                 out.insert(out.end(), l, l + ws.labels.size() * sizeof(Label));
                 return out;
             }});
    }
    for (const int bits : {1, 8, 24})
        ops.push_back({"TIFF write and read, " + std::to_string(bits) + " bits",
                       [bits](int w, int h, Progress& p) {
                           const Dib d = bits == 1 ? NoisePlane(w, 8 * h, 21, 0.5)
                                                   : Noise(w, 8 * h, bits, 21);
                           std::vector<uint8_t> file;
                           EXPECT_TRUE(EncodeTiff(d, file, &p).ok());
                           Dib back;
                           EXPECT_TRUE(DecodeTiff(file, back, nullptr, {.progress = &p}).ok());
                           // Equal bytes in every run would not reveal an error that all runs
                           // share, so the decoded image is also checked against its source.
                           EXPECT_TRUE(back == d);
                           return file;
                       }});
    // Tiles 16 rows high over images of 8 × h rows: the last row and column of tiles are
    // ragged at most sizes, and the rows of tiles are shared out between the threads.
    struct TiledCase {
        const char* name;
        int bits;
        // Widths that aren't multiples of 16 work only with 1 bit, and only where TiledTiff can
        // widen the tile without adding a byte to its rows.
        uint32_t tileWidth;
        uint16_t compression;
    };
    for (const TiledCase& c : {TiledCase{"8 bits, none", 8, 16, COMPRESSION_NONE},
                               TiledCase{"8 bits, LZW", 8, 32, COMPRESSION_LZW},
                               TiledCase{"1 bit, LZW", 1, 16, COMPRESSION_LZW},
                               TiledCase{"1 bit, 12 wide, none", 1, 12, COMPRESSION_NONE},
                               TiledCase{"1 bit, 28 wide, LZW", 1, 28, COMPRESSION_LZW}})
        ops.push_back({std::string("tiled TIFF read, ") + c.name, [c](int w, int h, Progress& p) {
                           // With h = 7 there are 56 rows, which take four rows of tiles, the last
                           // only half filled.
                           const Dib d =
                               c.bits == 1 ? NoisePlane(w, 8 * h, 22, 0.5) : Noise(w, 8 * h, 8, 22);
                           const std::vector<uint8_t> file =
                               TiledTiff(d, c.tileWidth, c.compression);
                           Dib back;
                           EXPECT_TRUE(DecodeTiff(file, back, nullptr, {.progress = &p}).ok());
                           EXPECT_EQ(Bytes(back), Bytes(d)) << c.name << " at " << w << "x" << h;
                           return Bytes(back);
                       }});
    ops.push_back({"full count, every measurement", [](int w, int h, Progress& p) {
                       ImageRecord image = CreateImageRecord("t");
                       image.SetImage(Noise(w, h, 8, 13));
                       image.planes[0].bitmap = NoisePlane(w, h, 14, 0.4);
                       MeasureSet set = DefaultMeasureSet();
                       int columns = 0;
                       // Selects every object measurement and lays their columns end to end
                       // without gaps: entries with 2 and 1 columns start at columns 0 and 2. The
                       // final `columns` is then the width that is read back below.
                       for (auto& e : set.entries) {
                           e.selected = e.cls == MEAS_OBJECT;
                           if (!e.selected) continue;
                           e.firstCol = columns;
                           columns += e.columns;
                       }
                       ColumnTable sheet;
                       SilentPrompter prompter;
                       MeasureOptions o;
                       LabelResult r;
                       EXPECT_TRUE(FullCount(image, set, sheet, o, prompter, p, &r).ok());
                       std::vector<uint8_t> out;
                       for (int row = 0; row < r.objects; ++row)
                           for (int c = 0; c < columns; ++c) {
                               bool number = false;
                               const double v = sheet.GetWorksheetValue(row, c, &number);
                               // Copying the raw bytes compares the doubles bit for bit, stricter
                               // than ==, which treats 0.0 and -0.0 as equal.
                               const auto* b = reinterpret_cast<const uint8_t*>(&v);
                               out.insert(out.end(), b, b + sizeof v);
                               // The flag goes in too, so a cell without a number can't pass for
                               // one whose value happens to match.
                               out.push_back(number);
                           }
                       // Plane 2 belongs to the compared result as well, so whatever the count
                       // leaves there must be the same in every run.
                       const std::vector<uint8_t> numbers = Bytes(image.planes[2].bitmap);
                       out.insert(out.end(), numbers.begin(), numbers.end());
                       return out;
                   }});
    return ops;
}

TEST(Threads, OneAndEightThreadsAndEveryVectorPathGiveTheSameBytes) {
    Restore restore;
    // Sizes around the band and vector widths: thin, short, odd and prime.
    const std::pair<int, int> sizes[] = {{1, 1},     {2, 7},     {3, 3},    {5, 300},
                                         {37, 1001}, {1031, 67}, {4099, 9}, {257, 263}};
    std::vector<SimdLevel> levels;
    // Casting each number up to the highest supported level relies on the SimdLevel values being
    // consecutive from zero.
    for (int l = 0; l <= static_cast<int>(SupportedSimd()); ++l)
        levels.push_back(static_cast<SimdLevel>(l));
    for (const Operation& op : Operations()) {
        for (const auto& [w, h] : sizes) {
            // One thread with vectors off gives the reference for this operation and size. Both
            // settings apply to the whole process, so they must be in place before the run starts.
            // The loop below repeats the one-thread case at each level, which separates a vector
            // difference from a threading one.
            SetThreadCount(1);
            SetSimdLevel(SimdLevel::Off);
            NullProgress quiet;
            const std::vector<uint8_t> reference = op.run(w, h, quiet);
            for (SimdLevel level : levels) {
                SetSimdLevel(level);
                for (int threads : {1, 8}) {
                    SetThreadCount(threads);
                    ThreadRecorder recorder;
                    // ASSERT ends the test at the first mismatch; later combinations would mostly
                    // repeat the same failure with long byte dumps.
                    ASSERT_EQ(op.run(w, h, recorder), reference)
                        << op.name << " at " << w << "x" << h << ", " << threads
                        << " threads, vectors " << SimdLevelName(level);
                    // An operation may finish without reporting any progress, so an empty set
                    // passes. If there is one thread in it, it must be this one.
                    EXPECT_LE(recorder.threads.size(), 1u) << op.name;
                    if (!recorder.threads.empty()) {
                        EXPECT_EQ(*recorder.threads.begin(), std::this_thread::get_id()) << op.name;
                    }
                }
            }
        }
    }
}

TEST(Threads, CancelFromTheCallerLeavesTheImageAsItWas) {
    Restore restore;
    SetThreadCount(8);
    const Dib original = Noise(600, 900, 8, 12);
    for (int calls : {1, 2, 5}) {
        Dib image = original;
        GrayFilter f = InitialGrayFilterTable()[kFilterMedian];
        // The last case cancels on the fifth step, so the filter has to report at least that many;
        // 900 rows and four iterations provide them.
        f.iterations = 4;
        CancelAfter cancel(calls);
        EXPECT_TRUE(ApplyGrayFilter(image, f, cancel).cancelled());
        EXPECT_EQ(cancel.calls(), calls);  // no step after the Cancel answer
        // Holds even when rows or whole iterations were done before the cancel, so the filter must
        // not leave partial results in the caller's image.
        EXPECT_TRUE(image == original);
    }
}

TEST(Threads, SettingTheCount) {
    Restore restore;
    SetThreadCount(3);
    EXPECT_EQ(ThreadCount(), 3);
    SetThreadCount(1);
    EXPECT_EQ(ThreadCount(), 1);
    // Zero is not kept as a count: ThreadCount() still gives a usable number, of which the test
    // fixes only that it is at least 1.
    SetThreadCount(0);
    EXPECT_GE(ThreadCount(), 1);
}

}  // namespace
}  // namespace orvel::test
