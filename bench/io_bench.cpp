// Reading and writing an 8192 x 8192 8-bit grey image as BMP and TIFF, against OpenCV's
// imread/imwrite on the same files in the same run. Both sides go through the file system
// (the page cache, after the warm-up run).
//
//   bmp_read / bmp_write          uncompressed 8-bit BMP with a grey table
//   tiff_read_none                uncompressed TIFF (written by OpenCV), read by both
//   tiff_read_lzw                 our LZW TIFF, read by both
//   tiff_read_tiled_lzw           LZW TIFF in 256 x 256 tiles with the horizontal predictor
//                                 (written by libtiff), read by both
//   tiff_write_lzw                LZW TIFF with the horizontal predictor, on both sides

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <tiffio.h>

#include "bench.h"
#include "core/io/image_file.h"

namespace orvel::bench {
namespace {

constexpr int kSide = 8192;

// A picture with smooth areas and texture, so LZW has work of a realistic kind.
Dib MakeImage() {
    Dib d = DibCreate(kSide, kSide, 8);
    uint32_t state = 12345;
    for (int y = 0; y < kSide; ++y) {
        uint8_t* r = d.row(y);
        for (int x = 0; x < kSide; ++x) {
            state = state * 1664525u + 1013904223u;
            const int base = ((x >> 5) + (y >> 6)) & 1 ? 180 : 60;
            r[x] = static_cast<uint8_t>(base + ((x + y) & 15) + (state >> 29));
        }
    }
    return d;
}

// OpenCV's top-down matrix of the same pixels.
cv::Mat ToMat(const Dib& d) {
    cv::Mat m(d.height(), d.width(), CV_8UC1);
    for (int y = 0; y < d.height(); ++y)
        std::memcpy(m.ptr(y), d.row(d.height() - 1 - y), static_cast<size_t>(d.width()));
    return m;
}

std::string Path(const char* name) {
    return TemporaryFile(
        (std::filesystem::temp_directory_path() / (std::string("orvel_io_bench_") + name))
            .string());
}

void Check(const Status& s) {
    if (!s.ok()) {
        std::fprintf(stderr, "io_bench: failed (%d: %s)\n", s.id(), s.arg().text().c_str());
        std::exit(1);
    }
}

struct Shared {
    Dib image;
    cv::Mat mat;
};
Shared& Data() {
    static Shared s;
    return s;
}

// Our writer writes strips; the tiled file comes from libtiff itself.
void WriteTiledLzw(const cv::Mat& m, const std::string& path) {
    constexpr uint32_t kTile = 256;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) {
        std::fprintf(stderr, "io_bench: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(m.cols));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(m.rows));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, kTile);
    std::vector<uint8_t> tile(kTile * kTile);
    bool ok = true;
    for (int ty = 0; ty < m.rows; ty += kTile)
        for (int tx = 0; tx < m.cols; tx += kTile) {
            for (uint32_t r = 0; r < kTile; ++r)
                std::memcpy(tile.data() + r * kTile, m.ptr(ty + static_cast<int>(r)) + tx, kTile);
            ok = ok && TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, 0), tile.data(),
                                            static_cast<tmsize_t>(tile.size())) >= 0;
        }
    TIFFClose(tif);
    if (!ok) {
        std::fprintf(stderr, "io_bench: writing %s failed\n", path.c_str());
        std::exit(1);
    }
}

void Prepare() {
    Shared& s = Data();
    if (!s.image.null()) return;
    s.image = MakeImage();
    s.mat = ToMat(s.image);
    ImageFileRequest bmp{.path = Path("8.bmp"), .dib = s.image};
    Check(ImageFileSave(bmp));
    ImageFileRequest tif{.path = Path("lzw.tif"), .dib = s.image};
    Check(ImageFileSave(tif));
    cv::imwrite(Path("none.tif"), s.mat, {cv::IMWRITE_TIFF_COMPRESSION, 1});
    WriteTiledLzw(s.mat, Path("tiled_lzw.tif"));
    ImageFileRequest back{.path = Path("tiled_lzw.tif")};
    Check(ImageFileOpen(back));
    bool same = back.dib.width() == kSide && back.dib.height() == kSide;
    for (int y = 0; same && y < kSide; ++y)
        same = std::memcmp(back.dib.row(y), s.image.row(y), kSide) == 0;
    if (!same) {
        std::fprintf(stderr, "io_bench: the tiled TIFF does not read back as written\n");
        std::exit(1);
    }
}

void ReadOurs(const std::string& path) {
    ImageFileRequest r{.path = path};
    Check(ImageFileOpen(r));
    DoNotOptimize(r.dib.bits());
}

void ReadOpenCv(const std::string& path) {
    const cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (m.empty() || m.channels() != 1) {
        std::fprintf(stderr, "io_bench: OpenCV read %s as %d channels\n", path.c_str(),
                     m.channels());
        std::exit(1);
    }
    DoNotOptimize(m.data);
}

const Register reg("io", [] {
    std::vector<Comparison> c;
    c.push_back({"bmp_read_8192x8192_8bit", &Prepare, [] { ReadOurs(Path("8.bmp")); },
                 [] { ReadOpenCv(Path("8.bmp")); }});
    c.push_back({"bmp_write_8192x8192_8bit", &Prepare,
                 [] {
                     ImageFileRequest w{.path = Path("ours.bmp")};
                     Check(ImageFileSave(w, Data().image));
                 },
                 [] { cv::imwrite(Path("cv.bmp"), Data().mat); }});
    c.push_back({"tiff_read_none_8192x8192_8bit", &Prepare, [] { ReadOurs(Path("none.tif")); },
                 [] { ReadOpenCv(Path("none.tif")); }});
    c.push_back({"tiff_read_lzw_8192x8192_8bit", &Prepare, [] { ReadOurs(Path("lzw.tif")); },
                 [] { ReadOpenCv(Path("lzw.tif")); }});
    c.push_back({"tiff_read_tiled_lzw_8192x8192_8bit", &Prepare,
                 [] { ReadOurs(Path("tiled_lzw.tif")); },
                 [] { ReadOpenCv(Path("tiled_lzw.tif")); }});
    c.push_back({"tiff_write_lzw_8192x8192_8bit", &Prepare,
                 [] {
                     ImageFileRequest w{.path = Path("ours.tif")};
                     Check(ImageFileSave(w, Data().image));
                 },
                 [] {
                     cv::imwrite(Path("cv.tif"), Data().mat, {cv::IMWRITE_TIFF_COMPRESSION, 5});
                 }});
    return c;
});

}  // namespace
}  // namespace orvel::bench
