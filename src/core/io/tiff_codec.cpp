#include "core/io/tiff_codec.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include <tbb/enumerable_thread_specific.h>
#include <tiffio.h>
#include <unistd.h>

#include "core/base/bytes.h"
#include "core/base/parallel.h"
#include "core/io/decode_checks.h"

namespace orvel {

namespace {

std::string N(uint64_t v) {
    return std::to_string(v);
}

// A file in memory for libtiff's client I/O: read from `data`, or written into `sink`.
// Reading may also come straight from an open file (`fd`), through pread.
struct MemFile {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    int fd = -1;
    std::vector<uint8_t>* sink = nullptr;
    // A writer that keeps nothing: it counts the bytes, and copies those of the one strip
    // being encoded into `capture` (see EncodeStrips).
    bool counting = false;
    std::vector<uint8_t>* capture = nullptr;
    uint64_t pos = 0;
    std::string error;  // the first error libtiff reported
};

MemFile* Mem(thandle_t h) {
    return static_cast<MemFile*>(h);
}

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
    MemFile* m = Mem(h);
    if (m->counting) return 0;
    const uint64_t size = m->sink ? m->sink->size() : m->size;
    const uint8_t* base = m->sink ? m->sink->data() : m->data;
    if (n <= 0 || m->pos >= size) return 0;
    const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>(n), size - m->pos);
    if (m->fd >= 0) {
        auto* out = static_cast<uint8_t*>(buf);
        uint64_t got = 0;
        while (got < k) {
            const ssize_t r = ::pread(m->fd, out + got, static_cast<size_t>(k - got),
                                      static_cast<off_t>(m->pos + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<uint64_t>(r);
        }
        m->pos += got;
        return static_cast<tmsize_t>(got);
    }
    std::memcpy(buf, base + m->pos, k);
    m->pos += k;
    return static_cast<tmsize_t>(k);
}

tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
    MemFile* m = Mem(h);
    if (m->counting && n >= 0) {
        if (m->capture) {
            try {
                const auto* p = static_cast<const uint8_t*>(buf);
                m->capture->insert(m->capture->end(), p, p + n);
            } catch (const std::bad_alloc&) {
                return -1;
            }
        }
        m->pos += static_cast<uint64_t>(n);
        m->size = std::max(m->size, m->pos);
        return n;
    }
    if (!m->sink || n < 0) return -1;
    const uint64_t end = m->pos + static_cast<uint64_t>(n);
    try {
        if (end > m->sink->size()) {
            if (end > m->sink->capacity())
                m->sink->reserve(std::max<uint64_t>(end, 2 * m->sink->capacity()));
            m->sink->resize(end);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(m->sink->data() + m->pos, buf, static_cast<size_t>(n));
    m->pos = end;
    return n;
}

toff_t MemSeek(thandle_t h, toff_t off, int whence) {
    MemFile* m = Mem(h);
    const uint64_t size = m->sink ? m->sink->size() : m->size;
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = size;
    const uint64_t to = base + off;  // libtiff passes negative offsets as wrapped values
    if (to > (uint64_t{1} << 40)) return static_cast<toff_t>(-1);
    m->pos = to;
    return to;
}

int MemClose(thandle_t) {
    return 0;
}

toff_t MemSize(thandle_t h) {
    MemFile* m = Mem(h);
    return m->sink ? m->sink->size() : m->size;
}

int MemMap(thandle_t h, void** base, toff_t* size) {
    MemFile* m = Mem(h);
    if (m->sink || m->fd >= 0 || m->counting) return 0;
    *base = const_cast<uint8_t*>(m->data);
    *size = m->size;
    return 1;
}

void MemUnmap(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* m = static_cast<MemFile*>(user);
    if (m && m->error.empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        m->error = buf;
        if (module && *module) m->error = std::string(module) + ": " + m->error;
    }
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Owns an open TIFF and its options.
class TiffHandle {
  public:
    TiffHandle(MemFile& mem, const char* mode, uint64_t maxAlloc) : mem_(mem), maxAlloc_(maxAlloc) {
        opts_ = TIFFOpenOptionsAlloc();
        const uint64_t cap = std::min<uint64_t>(maxAlloc, std::numeric_limits<tmsize_t>::max());
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts_, static_cast<tmsize_t>(cap));
        TIFFOpenOptionsSetErrorHandlerExtR(opts_, &OnError, &mem);
        TIFFOpenOptionsSetWarningHandlerExtR(opts_, &OnWarning, &mem);
        tif_ = TIFFClientOpenExt("memory", mode, &mem, &MemRead, &MemWrite, &MemSeek, &MemClose,
                                 &MemSize, &MemMap, &MemUnmap, opts_);
    }
    // A file on disk, for writing straight to it.
    TiffHandle(MemFile& mem, const std::string& path, const char* mode) : mem_(mem) {
        opts_ = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(opts_, &OnError, &mem);
        TIFFOpenOptionsSetWarningHandlerExtR(opts_, &OnWarning, &mem);
        tif_ = TIFFOpenExt(path.c_str(), mode, opts_);
    }
    ~TiffHandle() {
        Close();
        TIFFOpenOptionsFree(opts_);
    }
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;
    TIFF* get() const { return tif_; }
    const MemFile& mem() const { return mem_; }
    uint64_t maxAlloc() const { return maxAlloc_; }
    void Close() {
        if (tif_) TIFFClose(tif_);
        tif_ = nullptr;
    }
    Status Error(const std::string& what) const {
        return BadImage(what + (mem_.error.empty() ? "" : " (" + mem_.error + ")"));
    }

  private:
    MemFile& mem_;
    uint64_t maxAlloc_ = 0;
    TIFFOpenOptions* opts_ = nullptr;
    TIFF* tif_ = nullptr;
};

std::string PhotometricName(uint16_t p) {
    switch (p) {
        case PHOTOMETRIC_MINISWHITE:
            return "min-is-white";
        case PHOTOMETRIC_MINISBLACK:
            return "min-is-black";
        case PHOTOMETRIC_RGB:
            return "RGB";
        case PHOTOMETRIC_PALETTE:
            return "palette";
        case PHOTOMETRIC_MASK:
            return "mask";
        case PHOTOMETRIC_SEPARATED:
            return "separated";
        case PHOTOMETRIC_YCBCR:
            return "YCbCr";
        case PHOTOMETRIC_CIELAB:
            return "CIE L*a*b*";
        default:
            return "photometric " + N(p);
    }
}

// Strips and tiles of these compressions are coded each on its own, with no state carried
// from one to the next, so several handles on the same file may decode them side by side.
bool SegmentsDecodeApart(TIFF* tif) {
    uint16_t c = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &c);
    return c == COMPRESSION_NONE || c == COMPRESSION_LZW || c == COMPRESSION_PACKBITS ||
           c == COMPRESSION_DEFLATE || c == COMPRESSION_ADOBE_DEFLATE;
}

// Bands of file rows (strips, or rows of tiles) decoded on the worker threads, each thread
// through its own handle on the same file (a libtiff handle is not shared between threads)
// and its own buffer of `bufferBytes`. `band(handle, y, buffer)` decodes the band starting at
// file row y; a band decodes `bandBytes` in all, which sets how many go to a thread at once.
// Progress and Cancel stay with the caller; the first failing band gives the error, as one
// after another would.
template <class BandFn>
Status ForEachBandInParallel(const TiffHandle& t, uint32_t bands, uint32_t rowsPerBand, uint32_t h,
                             uint64_t bufferBytes, uint64_t bandBytes, const DecodeLimits& limits,
                             int64_t& done, int64_t total, BandFn&& band) {
    struct Worker {
        MemFile mem;
        std::unique_ptr<TiffHandle> handle;
        std::vector<uint8_t> buf;
    };
    tbb::enumerable_thread_specific<std::unique_ptr<Worker>> workers;
    std::mutex mutex;
    uint32_t failedAt = bands;
    Status failure;
    auto fail = [&](uint32_t index, Status s) {
        std::lock_guard lock(mutex);
        if (index < failedAt) {
            failedAt = index;
            failure = std::move(s);
        }
    };
    const int grain = static_cast<int>(
        std::max<uint64_t>(1, (uint64_t{256} << 10) / std::max<uint64_t>(1, bandBytes)));
    const bool finished = ParallelRows(
        0, static_cast<int>(bands), grain, [](int) { return true; },
        [&](int k) {
            const uint32_t y = static_cast<uint32_t>(k) * rowsPerBand;
            done += std::min(rowsPerBand, h - y);
            return limits.progress && limits.progress->Step(done, total);
        },
        [&](int k0, int k1) {
            std::unique_ptr<Worker>& wk = workers.local();
            if (!wk) {
                wk = std::make_unique<Worker>();
                wk->mem.data = t.mem().data;
                wk->mem.size = t.mem().size;
                wk->mem.fd = t.mem().fd;
                wk->handle = std::make_unique<TiffHandle>(wk->mem, "r", t.maxAlloc());
                wk->buf.resize(static_cast<size_t>(bufferBytes));
            }
            if (!wk->handle->get()) {
                fail(static_cast<uint32_t>(k0), wk->handle->Error("the TIFF file cannot be read"));
                return;
            }
            for (int k = k0; k < k1; ++k)
                if (Status s = band(*wk->handle, static_cast<uint32_t>(k) * rowsPerBand, wk->buf);
                    !s) {
                    fail(static_cast<uint32_t>(k), std::move(s));
                    return;
                }
        });
    if (failedAt < bands) return failure;
    return finished ? Status{} : Status::Cancelled();
}

// Calls `row(fileRow, x0, count, bytes)` for every row segment of sample plane `plane`, as
// strips or tiles deliver them; `bytes` holds `count` pixels starting at pixel x0. The
// segments of one file row come left to right, and a row's segments all from one thread
// (a 1-bit tile narrower than a byte multiple shares its edge bytes with the next tile).
template <class RowFn>
Status ForEachSegment(const TiffHandle& t, uint32_t w, uint32_t h, uint16_t plane,
                      const DecodeLimits& limits, int64_t& done, int64_t total, RowFn&& row) {
    TIFF* tif = t.get();
    std::vector<uint8_t> buf;
    auto poll = [&](int64_t rows) {
        done += rows;
        return limits.progress && limits.progress->Step(done, total);
    };
    // Runs band(handle, y, buffer) over bands of `rowsPerBand` file rows, on the worker
    // threads where the compression allows.
    auto bands = [&](uint32_t rowsPerBand, uint64_t bufferBytes, uint64_t bandBytes,
                     auto&& band) -> Status {
        const auto count = static_cast<uint32_t>((uint64_t{h} + rowsPerBand - 1) / rowsPerBand);
        if (ThreadCount() > 1 && count > 1 && SegmentsDecodeApart(tif))
            return ForEachBandInParallel(t, count, rowsPerBand, h, bufferBytes, bandBytes, limits,
                                         done, total, band);
        buf.resize(static_cast<size_t>(bufferBytes));
        for (uint32_t y = 0; y < h; y += rowsPerBand) {
            if (Status s = band(t, y, buf); !s) return s;
            if (poll(std::min(rowsPerBand, h - y))) return Status::Cancelled();
        }
        return {};
    };
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileSize = TIFFTileSize(tif);
        const tmsize_t tileRow = TIFFTileRowSize(tif);
        if (tw == 0 || th == 0 || tileSize <= 0 || tileRow <= 0)
            return t.Error("the TIFF tile layout is invalid");
        if (static_cast<uint64_t>(tileRow) * th > static_cast<uint64_t>(tileSize))
            return t.Error("the TIFF tile size is inconsistent");
        if (Status s = CheckAllocation(static_cast<uint64_t>(tileSize), limits, "a TIFF tile"); !s)
            return s;
        // Decodes the row of tiles starting at file row ty, tile by tile through `into`.
        auto tiles = [&](const TiffHandle& from, uint32_t ty,
                         std::vector<uint8_t>& into) -> Status {
            const uint32_t rows = std::min(th, h - ty);
            for (uint32_t tx = 0; tx < w; tx += tw) {
                const uint32_t tile = TIFFComputeTile(from.get(), tx, ty, 0, plane);
                const tmsize_t got = TIFFReadEncodedTile(from.get(), tile, into.data(), tileSize);
                if (got < 0) return from.Error("TIFF tile " + N(tile) + " cannot be read");
                if (got < tileSize) return from.Error("TIFF tile " + N(tile) + " is truncated");
                const uint32_t count = std::min(tw, w - tx);
                for (uint32_t r = 0; r < rows; ++r)
                    row(ty + r, tx, count, into.data() + static_cast<size_t>(tileRow) * r);
            }
            return {};
        };
        const uint64_t across = (uint64_t{w} + tw - 1) / tw;
        return bands(th, static_cast<uint64_t>(tileSize), static_cast<uint64_t>(tileSize) * across,
                     tiles);
    }
    uint32_t rps = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    if (rps == 0 || rps > h) rps = h;
    const tmsize_t line = TIFFScanlineSize(tif);
    if (line <= 0) return t.Error("the TIFF row size is invalid");
    const uint64_t stripBytes = static_cast<uint64_t>(line) * rps;
    if (Status s = CheckAllocation(stripBytes, limits, "a TIFF strip"); !s) return s;
    // Decodes the strip starting at file row y into `into`, then hands its rows on.
    auto strip = [&](const TiffHandle& from, uint32_t y, std::vector<uint8_t>& into) -> Status {
        const uint32_t index = TIFFComputeStrip(from.get(), y, plane);
        const uint32_t rows = std::min(rps, h - y);
        const tmsize_t want = static_cast<tmsize_t>(static_cast<uint64_t>(line) * rows);
        const tmsize_t got = TIFFReadEncodedStrip(from.get(), index, into.data(), want);
        if (got < 0) return from.Error("TIFF strip " + N(index) + " cannot be read");
        if (got < want) return from.Error("TIFF strip " + N(index) + " is truncated");
        for (uint32_t r = 0; r < rows; ++r)
            row(y + r, 0, w, into.data() + static_cast<size_t>(line) * r);
        return {};
    };
    return bands(rps, stripBytes, stripBytes, strip);
}

// Sample `i` of a row packed at `bits` (1, 2, 4 or 8) per sample.
inline uint32_t Packed(const uint8_t* s, uint32_t i, int bits) {
    if (bits == 8) return s[i];
    const uint32_t bit = i * static_cast<uint32_t>(bits);
    return (s[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

Status ReadRgba(const TiffHandle& t, uint32_t w, uint32_t h, const DecodeLimits& limits, Dib& d) {
    TIFF* tif = t.get();
    char emsg[1024] = "";
    if (!TIFFRGBAImageOK(tif, emsg))
        return t.Error(std::string("this TIFF cannot be read: ") + emsg);
    const uint64_t bytes = uint64_t{w} * h * 4;
    if (Status s = CheckAllocation(bytes, limits, "the TIFF colour buffer"); !s) return s;
    if (Status s = AllocateDib(w, h, 24, limits, d); !s) return s;
    std::vector<uint32_t> raster;
    try {
        raster.resize(static_cast<size_t>(uint64_t{w} * h));
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_BOTLEFT, 1))
        return t.Error("the TIFF image data cannot be read");
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* s = raster.data() + static_cast<size_t>(y) * w;
        uint8_t* r = d.row(static_cast<int>(y));
        for (uint32_t x = 0; x < w; ++x) {
            r[3 * x] = static_cast<uint8_t>(TIFFGetB(s[x]));
            r[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(s[x]));
            r[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(s[x]));
        }
    }
    return {};
}

void SetResolution(TIFF* tif, Dib& d) {
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr) ||
        !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr))
        return;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    double k = 0;
    if (unit == RESUNIT_INCH)
        k = 1 / 0.0254;
    else if (unit == RESUNIT_CENTIMETER)
        k = 100;
    auto ppm = [&](float r) -> uint32_t {
        const double v = r * k;
        return (v > 0 && v < 1e9) ? static_cast<uint32_t>(v + 0.5) : 0;
    };
    PutLe32(d.bytes().data() + 24, ppm(xr));
    PutLe32(d.bytes().data() + 28, ppm(yr));
}

// Turns an image laid down as stored (stored row 0 at the top, stored column 0 at the left)
// the way the orientation tag says: 2 mirrors, 3 turns half round, 4 flips, 5 to 8 swap rows
// and columns (5 transposes, 6 turns a quarter clockwise, 7 transverses, 8 turns a quarter
// anticlockwise). Other values are taken as the default, 1.
Status Reorient(Dib& d, uint16_t orientation, const DecodeLimits& limits) {
    if (orientation < 2 || orientation > 8) return {};
    const int w = d.width(), h = d.height(), bits = d.bitCount();
    const bool swap = orientation >= 5;
    const int outW = swap ? h : w, outH = swap ? w : h;
    Dib o;
    if (Status s = AllocateDib(outW, outH, bits, limits, o); !s) return s;
    o.setPalette(d.palette());
    PutLe32(o.bytes().data() + 24, GetLe32(d.bytes().data() + (swap ? 28 : 24)));
    PutLe32(o.bytes().data() + 28, GetLe32(d.bytes().data() + (swap ? 24 : 28)));
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = d.row(h - 1 - r);
        for (int c = 0; c < w; ++c) {
            int x, top;  // where stored (c, r) goes, counting rows from the top
            switch (orientation) {
                case 2:
                    x = w - 1 - c, top = r;
                    break;
                case 3:
                    x = w - 1 - c, top = h - 1 - r;
                    break;
                case 4:
                    x = c, top = h - 1 - r;
                    break;
                case 5:
                    x = r, top = c;
                    break;
                case 6:
                    x = h - 1 - r, top = c;
                    break;
                case 7:
                    x = h - 1 - r, top = w - 1 - c;
                    break;
                default:
                    x = r, top = w - 1 - c;
                    break;
            }
            uint8_t* dst = o.row(outH - 1 - top);
            if (bits == 8) {
                dst[x] = src[c];
            } else if (bits == 24) {
                std::memcpy(dst + 3 * static_cast<size_t>(x), src + 3 * static_cast<size_t>(c), 3);
            } else if ((src[c >> 3] >> (7 - (c & 7))) & 1) {
                dst[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
            }
        }
    }
    d = std::move(o);
    return {};
}

}  // namespace

bool LooksLikeTiff(std::span<const uint8_t> data) {
    if (data.size() < 4) return false;
    const bool ii =
        data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
    const bool mm =
        data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
    return ii || mm;
}

namespace {

// The most a compression can expand its data, decoded bytes per stored byte (generously
// rounded up): PackBits 128 bytes from 2, LZW about 1,700 with 12-bit codes, Deflate 1,032.
// The others (fax codes, JPEG, LZMA, Zstandard, …) get a bound that still stops a file of a
// few bytes from claiming gigabytes.
uint64_t MostExpansion(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:
            return 64;
        case COMPRESSION_LZW:
            return 2048;
        case COMPRESSION_DEFLATE:
        case COMPRESSION_ADOBE_DEFLATE:
            return 1100;
        default:
            return 65536;
    }
}

// Small images are cheap whatever the file claims; only larger ones are held to the ratio.
constexpr uint64_t kAlwaysAllowedBytes = uint64_t{1} << 20;

// The image data the directory declares must be something the file can hold: its strips or
// tiles, cut at the end of the file, times what the compression can expand them by.
Status CheckDataFits(const TiffHandle& t, uint64_t fileSize, uint16_t compression, uint32_t h,
                     uint16_t spp, bool separate) {
    TIFF* tif = t.get();
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const uint64_t unit = tiled ? TIFFTileSize64(tif) : TIFFScanlineSize64(tif);
    if (count == 0 || unit == 0) return t.Error("the TIFF file has no image data");
    const uint64_t decoded = tiled ? unit * count : unit * h * (separate ? spp : 1);
    uint64_t held = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = TIFFGetStrileOffset(tif, i), n = TIFFGetStrileByteCount(tif, i);
        if (at < fileSize) held += std::min(n, fileSize - at);
    }
    if (compression == COMPRESSION_NONE) {
        if (held < decoded)
            return BadImage("the TIFF image data needs " + N(decoded) + " bytes, the file holds " +
                            N(held));
        return {};
    }
    const uint64_t most = std::max(held * MostExpansion(compression), kAlwaysAllowedBytes);
    if (decoded > most)
        return BadImage("the TIFF file holds " + N(held) + " bytes of compressed image data, " +
                        "which cannot give the " + N(decoded) + " bytes its image size needs");
    return {};
}

// Grey samples wider than 8 bits (16-bit integers, 32-bit floating point) are scaled to 8
// bits by the range the image actually uses. `T` holds one sample: uint16_t (signed samples
// are stored shifted by 32768) or float.
template <class T>
Status ReadWideGrey(const TiffHandle& t, uint32_t w, uint32_t h, uint16_t spp, bool isSigned,
                    bool invert, const DecodeLimits& limits, Dib& d,
                    std::vector<std::string>& notes) {
    const uint64_t pixels = uint64_t{w} * h;
    if (Status s = CheckAllocation(pixels * sizeof(T), limits, "the wide grey TIFF buffer"); !s)
        return s;
    if (Status s = AllocateDib(w, h, 8, limits, d); !s) return s;
    std::vector<T> raw;
    try {
        raw.resize(static_cast<size_t>(pixels));
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
    int64_t done = 0;
    Status s = ForEachSegment(t, w, h, 0, limits, done, 2 * int64_t{h},
                              [&](uint32_t r, uint32_t x0, uint32_t n, const uint8_t* src) {
                                  T* q = raw.data() + static_cast<size_t>(r) * w + x0;
                                  for (uint32_t i = 0; i < n; ++i) {
                                      std::memcpy(&q[i], src + sizeof(T) * spp * i, sizeof(T));
                                      if constexpr (sizeof(T) == 2)
                                          if (isSigned) q[i] ^= 0x8000;
                                  }
                              });
    if (!s) return s;
    // Floating-point images may hold NaN or infinities; the range is that of the finite values.
    double mn = 0, mx = 0;
    bool any = false;
    for (const T v : raw) {
        if constexpr (sizeof(T) == 4)
            if (!std::isfinite(v)) continue;
        const double x = v;
        if (!any || x < mn) mn = x;
        if (!any || x > mx) mx = x;
        any = true;
    }
    const double shift = (sizeof(T) == 2 && isSigned) ? 32768 : 0;
    const double lo = mn - shift, hi = mx - shift;  // the values as the file means them
    const double span = mx - mn;
    // A constant image has no range to stretch: a value that fits in 8 bits is kept, any
    // other becomes mid-grey.
    const bool keep = span <= 0 && lo >= 0 && lo <= 255 && lo == std::floor(lo);
    const int constant = keep ? static_cast<int>(lo) : 128;
    for (uint32_t r = 0; r < h; ++r) {
        const T* q = raw.data() + static_cast<size_t>(r) * w;
        uint8_t* dst = d.row(static_cast<int>(h - 1 - r));
        for (uint32_t x = 0; x < w; ++x) {
            int g = constant;
            if (span > 0) {
                const double v = q[x];
                if constexpr (sizeof(T) == 4) {
                    g = std::isnan(v) ? 0
                        : v >= mx     ? 255
                        : v <= mn     ? 0
                                      : static_cast<int>(std::lround((v - mn) * 255 / span));
                } else {
                    const auto k = static_cast<int64_t>(q[x]) - static_cast<int64_t>(mn);
                    const auto sp = static_cast<int64_t>(span);
                    g = static_cast<int>((k * 255 + sp / 2) / sp);
                }
            }
            dst[x] = static_cast<uint8_t>(invert ? 255 - g : g);
        }
        if (limits.progress && r % 256 == 0 && limits.progress->Step(h + r, 2 * int64_t{h}))
            return Status::Cancelled();
    }
    auto num = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", v);
        return std::string(buf);
    };
    const std::string kind = sizeof(T) == 4 ? "32-bit floating-point grey"
                             : isSigned     ? "signed 16-bit grey"
                                            : "16-bit grey";
    if (span > 0)
        notes.push_back(kind + " was scaled to 8 bits: " + num(lo) + " … " + num(hi) +
                        " became 0 … 255");
    else if (!any)
        notes.push_back("the " + kind + " image holds no finite value; it became mid-grey (128)");
    else if (keep)
        notes.push_back("the " + kind + " image is constant at " + num(lo) +
                        ", which was kept as its 8-bit value");
    else
        notes.push_back("the " + kind + " image is constant at " + num(lo) +
                        ", which became mid-grey (128)");
    return {};
}

// What the first directory says of the image, once checked.
struct TiffLayout {
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photometric = 0, compression = COMPRESSION_NONE,
             format = SAMPLEFORMAT_UINT, orientation = ORIENTATION_TOPLEFT;
    bool grey = false;         // min-is-black or min-is-white, read as its first sample
    bool invert = false;       // min-is-white
    bool small = false;        // 1, 2, 4 or 8 bits per sample
    bool unsignedInt = false;  // unsigned integer samples
    // File row r lands on Dib row ToRow(r): the direct readers lay rows down as stored, and
    // Reorient then applies the orientation tag.
    int ToRow(uint32_t r) const { return static_cast<int>(h - 1 - r); }
};

// Reads and checks the tags of the first directory; `fileSize` bounds what it may claim.
Status ReadLayout(const TiffHandle& t, uint64_t fileSize, TiffLayout& l, TiffFacts& f) {
    TIFF* tif = t.get();
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.w) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.h))
        return t.Error("the TIFF file gives no image size");
    if (Status s = CheckImageSides(l.w, l.h); !s) return s;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (l.spp == 0) return BadImage("the TIFF file gives 0 samples per pixel");
    f.bitsPerSample = l.bps;
    f.samplesPerPixel = l.spp;
    f.photometric = PhotometricName(l.photometric);
    f.tiled = TIFFIsTiled(tif) != 0;
    f.planar = planar == PLANARCONFIG_SEPARATE && l.spp > 1;
    const TIFFCodec* codec = TIFFFindCODEC(l.compression);
    f.compression = l.compression == COMPRESSION_NONE ? "none"  // as BMP files say it
                    : codec                           ? codec->name
                                                      : "compression " + N(l.compression);
    if (!codec || !TIFFIsCODECConfigured(l.compression))
        return BadImage("TIFF " + f.compression + " is not available");
    if (Status s = CheckDataFits(t, fileSize, l.compression, l.h, l.spp, f.planar); !s) return s;
    if (!TIFFLastDirectory(tif))
        f.notes.push_back("the file holds more than one image; the first was read");
    l.grey = (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE) &&
             (l.spp == 1 || !f.planar);
    l.unsignedInt = l.format == SAMPLEFORMAT_UINT;
    l.invert = l.photometric == PHOTOMETRIC_MINISWHITE;
    l.small = l.bps == 1 || l.bps == 2 || l.bps == 4 || l.bps == 8;
    return {};
}

// Sets or clears bit x of a 1-bit row.
inline void PutBit(uint8_t* row, uint32_t x, bool on) {
    const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
    if (on)
        row[x >> 3] |= mask;
    else
        row[x >> 3] &= static_cast<uint8_t>(~mask);
}

// Grey of 1 to 8 bits with extra samples (alpha): the first sample of each pixel.
Status ReadGreyWithExtras(const TiffHandle& t, const TiffLayout& l, const DecodeLimits& limits,
                          Dib& d) {
    if (Status s = AllocateDib(l.w, l.h, l.bps == 1 ? 1 : 8, limits, d); !s) return s;
    const uint32_t top = (1u << l.bps) - 1;
    int64_t done = 0;
    return ForEachSegment(t, l.w, l.h, 0, limits, done, l.h,
                          [&](uint32_t r, uint32_t x0, uint32_t n, const uint8_t* src) {
                              uint8_t* dst = d.row(l.ToRow(r));
                              for (uint32_t i = 0; i < n; ++i) {
                                  const uint32_t v = Packed(src, i * l.spp, l.bps), x = x0 + i;
                                  if (l.bps == 1) {
                                      PutBit(dst, x, (v != 0) != l.invert);
                                  } else {
                                      const uint32_t g = (v * 255 + top / 2) / top;
                                      dst[x] = static_cast<uint8_t>(l.invert ? 255 - g : g);
                                  }
                              }
                          });
}

// Signed 8-bit: -128 … 127 shifted up to 0 … 255, so that order and steps are kept.
Status ReadSigned8(const TiffHandle& t, const TiffLayout& l, const DecodeLimits& limits, Dib& d) {
    if (Status s = AllocateDib(l.w, l.h, 8, limits, d); !s) return s;
    int64_t done = 0;
    return ForEachSegment(t, l.w, l.h, 0, limits, done, l.h,
                          [&](uint32_t r, uint32_t x0, uint32_t n, const uint8_t* src) {
                              uint8_t* dst = d.row(l.ToRow(r)) + x0;
                              for (uint32_t i = 0; i < n; ++i) {
                                  const auto g = static_cast<uint8_t>(src[i * l.spp] ^ 0x80);
                                  dst[i] = l.invert ? static_cast<uint8_t>(255 - g) : g;
                              }
                          });
}

// One grey sample of 1, 2, 4 or 8 bits: 1 bit stays 1 bit, the others are spread to 8.
Status ReadSmallGrey(const TiffHandle& t, const TiffLayout& l, const DecodeLimits& limits, Dib& d) {
    const uint32_t bps = l.bps, top = (1u << bps) - 1;
    if (Status s = AllocateDib(l.w, l.h, bps == 1 ? 1 : 8, limits, d); !s) return s;
    uint8_t lut[256];
    for (uint32_t v = 0; v <= top; ++v) {
        const uint32_t g = (v * 255 + top / 2) / top;
        lut[v] = static_cast<uint8_t>(l.invert ? 255 - g : g);
    }
    const bool invert = l.invert;
    int64_t done = 0;
    Status s = ForEachSegment(
        t, l.w, l.h, 0, limits, done, l.h,
        [&](uint32_t r, uint32_t x0, uint32_t n, const uint8_t* src) {
            uint8_t* dst = d.row(l.ToRow(r));
            if (bps == 1 && x0 % 8 != 0) {  // a tile width that is not a byte multiple
                for (uint32_t i = 0; i < n; ++i)
                    PutBit(dst, x0 + i, (Packed(src, i, 1) != 0) != invert);
            } else if (bps == 1) {
                const size_t bytes = (n + 7) / 8;
                uint8_t* q = dst + x0 / 8;
                if (invert)
                    for (size_t i = 0; i < bytes; ++i) q[i] = static_cast<uint8_t>(~src[i]);
                else
                    std::memcpy(q, src, bytes);
            } else if (bps == 8) {
                if (invert)
                    for (uint32_t i = 0; i < n; ++i)
                        dst[x0 + i] = static_cast<uint8_t>(255 - src[i]);
                else
                    std::memcpy(dst + x0, src, n);
            } else {
                for (uint32_t i = 0; i < n; ++i) dst[x0 + i] = lut[Packed(src, i, bps)];
            }
        });
    if (!s) return s;
    if (bps == 1) {  // clear the bits past the last pixel
        const int tail = static_cast<int>(l.w % 8);
        for (uint32_t y = 0; y < l.h; ++y) {
            uint8_t* row = d.row(static_cast<int>(y));
            if (tail) row[l.w / 8] &= static_cast<uint8_t>(0xFF00u >> tail);
            std::memset(row + (l.w + 7) / 8, 0, d.stride() - (l.w + 7) / 8);
        }
    }
    return {};
}

// Palette images of 1 to 8 bits keep their indices and take the colour map as their table.
Status ReadPalette(const TiffHandle& t, const TiffLayout& l, const DecodeLimits& limits, Dib& d) {
    uint16_t *mr = nullptr, *mg = nullptr, *mb = nullptr;
    if (!TIFFGetField(t.get(), TIFFTAG_COLORMAP, &mr, &mg, &mb) || !mr || !mg || !mb)
        return t.Error("the TIFF palette image has no colour map");
    const uint32_t bps = l.bps;
    if (Status s = AllocateDib(l.w, l.h, bps == 1 ? 1 : 8, limits, d); !s) return s;
    const int entries = 1 << bps;
    // Some writers store 8-bit values in the 16-bit map.
    bool eightBit = true;
    for (int i = 0; i < entries; ++i)
        if (mr[i] > 255 || mg[i] > 255 || mb[i] > 255) eightBit = false;
    auto c = [&](uint16_t v) { return static_cast<uint8_t>(eightBit ? v : v >> 8); };
    for (int i = 0; i < d.numColors(); ++i)
        d.setColor(i, i < entries ? Rgb{c(mr[i]), c(mg[i]), c(mb[i])} : Rgb{0, 0, 0});
    int64_t done = 0;
    return ForEachSegment(t, l.w, l.h, 0, limits, done, l.h,
                          [&](uint32_t r, uint32_t x0, uint32_t n, const uint8_t* src) {
                              uint8_t* dst = d.row(l.ToRow(r));
                              if (bps == 1) {  // keeps its depth, like a 1-bit BMP
                                  for (uint32_t i = 0; i < n; ++i)
                                      PutBit(dst, x0 + i, Packed(src, i, 1) != 0);
                              } else if (bps == 8) {
                                  std::memcpy(dst + x0, src, n);
                              } else {
                                  for (uint32_t i = 0; i < n; ++i)
                                      dst[x0 + i] = static_cast<uint8_t>(Packed(src, i, bps));
                              }
                          });
}

// 8-bit RGB, contiguous (extra samples dropped) or in three planes, into B, G, R order.
Status ReadRgb8(const TiffHandle& t, const TiffLayout& l, bool planar, const DecodeLimits& limits,
                Dib& d) {
    if (Status s = AllocateDib(l.w, l.h, 24, limits, d); !s) return s;
    int64_t done = 0;
    if (!planar)
        return ForEachSegment(t, l.w, l.h, 0, limits, done, l.h,
                              [&](uint32_t r, uint32_t x0, uint32_t n, const uint8_t* src) {
                                  uint8_t* dst = d.row(l.ToRow(r)) + 3 * static_cast<size_t>(x0);
                                  for (uint32_t i = 0; i < n; ++i, src += l.spp, dst += 3) {
                                      dst[0] = src[2];
                                      dst[1] = src[1];
                                      dst[2] = src[0];
                                  }
                              });
    for (uint16_t c = 0; c < 3; ++c) {
        const int at = 2 - c;
        Status s = ForEachSegment(t, l.w, l.h, c, limits, done, 3 * int64_t{l.h},
                                  [&](uint32_t r, uint32_t x0, uint32_t n, const uint8_t* src) {
                                      uint8_t* dst =
                                          d.row(l.ToRow(r)) + 3 * static_cast<size_t>(x0) + at;
                                      for (uint32_t i = 0; i < n; ++i) dst[3 * i] = src[i];
                                  });
        if (!s) return s;
    }
    return {};
}

// The first image of an open TIFF; `fileSize` bounds what its directory may claim.
Status DecodeOpenTiff(const TiffHandle& t, uint64_t fileSize, Dib& out, TiffFacts* facts,
                      const DecodeLimits& limits) {
    TIFF* tif = t.get();
    if (!tif) return t.Error("the TIFF header or first directory is damaged");
    TiffFacts f;
    TiffLayout l;
    if (Status s = ReadLayout(t, fileSize, l, f); !s) return s;
    Dib d;
    Status s;
    uint16_t orientation = l.orientation;
    bool throughRgba = false;
    if (l.grey && l.spp > 1 && l.small && l.unsignedInt) {
        s = ReadGreyWithExtras(t, l, limits, d);
    } else if (l.grey && l.bps == 8 && l.format == SAMPLEFORMAT_INT) {
        s = ReadSigned8(t, l, limits, d);
        f.notes.push_back("signed 8-bit grey was shifted by 128: -128 … 127 became 0 … 255");
    } else if (l.grey && l.small && l.unsignedInt) {
        s = ReadSmallGrey(t, l, limits, d);
    } else if (l.grey && l.bps == 16 && (l.unsignedInt || l.format == SAMPLEFORMAT_INT)) {
        s = ReadWideGrey<uint16_t>(t, l.w, l.h, l.spp, l.format == SAMPLEFORMAT_INT, l.invert,
                                   limits, d, f.notes);
    } else if (l.grey && l.bps == 32 && l.format == SAMPLEFORMAT_IEEEFP) {
        s = ReadWideGrey<float>(t, l.w, l.h, l.spp, false, l.invert, limits, d, f.notes);
    } else if (l.photometric == PHOTOMETRIC_PALETTE && l.spp == 1 && l.small && l.unsignedInt) {
        s = ReadPalette(t, l, limits, d);
    } else if (l.photometric == PHOTOMETRIC_RGB && l.spp >= 3 && l.bps == 8 && l.unsignedInt) {
        s = ReadRgb8(t, l, f.planar, limits, d);
    } else {
        s = ReadRgba(t, l.w, l.h, limits, d);
        f.notes.push_back("the " + N(l.bps) + "-bit " + f.photometric + " image (" + N(l.spp) +
                          " samples per pixel) was converted to 24-bit colour");
        orientation = ORIENTATION_TOPLEFT;  // the RGBA reader orients by itself
        throughRgba = true;
    }
    if (!s) return s;
    if (l.grey && l.spp > 1 && !throughRgba)
        f.notes.push_back(
            "the grey image's " + N(l.spp - 1) +
            (l.spp == 2 ? " extra sample (such as alpha) was" : " extra samples were") +
            " left out");
    SetResolution(tif, d);
    if (Status r = Reorient(d, orientation, limits); !r) return r;
    if (facts) *facts = std::move(f);
    out = std::move(d);
    return {};
}

}  // namespace

Status DecodeTiff(std::span<const uint8_t> data, Dib& out, TiffFacts* facts,
                  const DecodeLimits& limits) {
    out = Dib();
    if (!LooksLikeTiff(data)) return BadImage("the file is not a TIFF file");
    MemFile mem;
    mem.data = data.data();
    mem.size = data.size();
    TiffHandle t(mem, "r", limits.maxImageBytes);
    return DecodeOpenTiff(t, data.size(), out, facts, limits);
}

Status DecodeTiffFile(int fd, uint64_t size, Dib& out, TiffFacts* facts,
                      const DecodeLimits& limits) {
    out = Dib();
    uint8_t head[4] = {};
    if (size < 4 || ::pread(fd, head, 4, 0) != 4 || !LooksLikeTiff(head))
        return BadImage("the file is not a TIFF file");
    MemFile mem;
    mem.fd = fd;
    mem.size = size;
    TiffHandle t(mem, "r", limits.maxImageBytes);
    return DecodeOpenTiff(t, size, out, facts, limits);
}

namespace {

// How an image is laid out in the file written.
struct TiffWriteLayout {
    uint32_t w = 0, h = 0, rps = 0;
    int bits = 0;
    size_t line = 0;  // bytes a row
    uint16_t photometric = PHOTOMETRIC_PALETTE;
    std::vector<uint16_t> map;  // the colour map of a palette image
};

TiffWriteLayout WriteLayoutOf(const Dib& dib) {
    TiffWriteLayout l;
    l.bits = dib.bitCount();
    l.w = static_cast<uint32_t>(dib.width());
    l.h = static_cast<uint32_t>(dib.height());
    const Palette pal = dib.palette();
    if (l.bits == 24) {
        l.photometric = PHOTOMETRIC_RGB;
    } else {
        // Only the plain ramp is written as grey; any other table, grey or not, stays a
        // palette so that pixel values and colours come back exactly.
        bool ramp = true;
        const int top = dib.numColors() - 1;
        for (int i = 0; i <= top; ++i) {
            const auto up = static_cast<uint8_t>(i * 255 / top);
            ramp = ramp && pal[i] == Rgb{up, up, up};
        }
        if (ramp) l.photometric = PHOTOMETRIC_MINISBLACK;
    }
    l.line = (static_cast<size_t>(l.w) * l.bits + 7) / 8;
    l.rps = static_cast<uint32_t>(std::max<size_t>(1, (size_t{64} << 10) / l.line));
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        const size_t n = size_t{1} << l.bits;
        l.map.resize(3 * n);
        for (size_t i = 0; i < n; ++i) {
            const Rgb c = pal[static_cast<int>(i)];
            l.map[i] = static_cast<uint16_t>(c.r * 257);
            l.map[n + i] = static_cast<uint16_t>(c.g * 257);
            l.map[2 * n + i] = static_cast<uint16_t>(c.b * 257);
        }
    }
    return l;
}

void SetWriteTags(TIFF* tif, const Dib& dib, TiffWriteLayout& l) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, l.w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, l.h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(l.bits == 24 ? 8 : l.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(l.bits == 24 ? 3 : 1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Differences between neighbours compress better for grey and colour pictures; palette
    // indices have no such order.
    if (l.photometric != PHOTOMETRIC_PALETTE && l.bits != 1)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, l.rps);
    const BitmapInfoHeader hdr = dib.header();
    if (hdr.biXPelsPerMeter > 0 && hdr.biYPelsPerMeter > 0) {
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(hdr.biXPelsPerMeter / 100.0));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(hdr.biYPelsPerMeter / 100.0));
    }
    if (!l.map.empty()) {
        const size_t n = l.map.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, l.map.data(), l.map.data() + n, l.map.data() + 2 * n);
    }
}

// The rows of the strip starting at file row y, top row first, as the file stores them.
// Returns the strip's bytes.
size_t FillStrip(const Dib& dib, const TiffWriteLayout& l, uint32_t y, uint8_t* strip) {
    const uint32_t rows = std::min(l.rps, l.h - y);
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* src = dib.row(static_cast<int>(l.h - 1 - (y + r)));
        uint8_t* dst = strip + l.line * r;
        if (l.bits == 24) {
            for (uint32_t x = 0; x < l.w; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        } else {
            std::memcpy(dst, src, l.line);
        }
    }
    return l.line * rows;
}

// Encodes the strips on the worker threads and writes them in order with
// TIFFWriteRawStrip. Each thread encodes through its own handle, a file that keeps nothing
// but the bytes of the strip being encoded: LZW and the predictor start afresh at every
// strip, so those bytes are the very ones one handle writing every strip would give.
Status EncodeStrips(TiffHandle& t, const Dib& dib, TiffWriteLayout& l, Progress* progress) {
    const uint32_t strips = (l.h + l.rps - 1) / l.rps;
    struct Worker {
        MemFile mem;
        std::unique_ptr<TiffHandle> handle;
        std::vector<uint8_t> buf;
    };
    tbb::enumerable_thread_specific<std::unique_ptr<Worker>> workers;
    std::vector<std::vector<uint8_t>> coded(strips);
    std::mutex mutex;
    uint32_t failedAt = strips, written = 0;
    Status failure;
    // Writes the strips encoded so far; only while no band runs.
    auto flush = [&](uint32_t upTo) {
        for (; written < upTo && written < failedAt; ++written) {
            std::vector<uint8_t>& c = coded[written];
            if (TIFFWriteRawStrip(t.get(), written, c.data(), static_cast<tmsize_t>(c.size())) <
                0) {
                failedAt = written;
                failure = t.Error("the TIFF data cannot be written");
            }
            std::vector<uint8_t>().swap(c);
        }
        return failedAt < strips;
    };
    const int grain = static_cast<int>(
        std::max<size_t>(1, (size_t{256} << 10) / std::max<size_t>(1, l.line * l.rps)));
    auto encode = [&](int k0, int k1) {
        std::unique_ptr<Worker>& wk = workers.local();
        if (!wk) {
            wk = std::make_unique<Worker>();
            wk->mem.counting = true;
            wk->handle =
                std::make_unique<TiffHandle>(wk->mem, "w", std::numeric_limits<tmsize_t>::max());
            if (wk->handle->get()) SetWriteTags(wk->handle->get(), dib, l);
            wk->buf.resize(l.line * l.rps);
        }
        for (int k = k0; k < k1; ++k) {
            const auto index = static_cast<uint32_t>(k);
            const size_t bytes = FillStrip(dib, l, index * l.rps, wk->buf.data());
            wk->mem.capture = &coded[index];
            const bool ok =
                wk->handle->get() && TIFFWriteEncodedStrip(wk->handle->get(), index, wk->buf.data(),
                                                           static_cast<tmsize_t>(bytes)) >= 0;
            wk->mem.capture = nullptr;
            if (ok) continue;
            std::lock_guard lock(mutex);
            if (index < failedAt) {
                failedAt = index;
                failure = wk->handle->Error("the TIFF data cannot be encoded");
            }
            return;
        }
    };
    // In chunks, as ParallelRows runs them, so that the encoded strips of one chunk are
    // written (and freed) before the next is encoded.
    const int n = static_cast<int>(strips);
    const int chunk = std::max((n + 15) / 16, 2 * ThreadCount() * grain);
    for (int a = 0; a < n; a += chunk) {
        const int b = std::min(n, a + chunk);
        if (flush(static_cast<uint32_t>(a))) return failure;
        for (int k = std::max(a, 1); k < b; ++k)
            if (progress && progress->Step(int64_t{k} * l.rps, l.h)) return Status::Cancelled();
        ParallelFor(a, b, grain, encode);
        if (failedAt < strips) return failure;
    }
    if (flush(strips)) return failure;
    return {};
}

// Writes `dib` as the one image of the open `t`, then closes it.
Status WriteTiff(TiffHandle& t, MemFile& mem, const Dib& dib, Progress* progress) {
    if (dib.null()) return BadImage("there is no image to write");
    TIFF* tif = t.get();
    if (!tif) return t.Error("the TIFF file cannot be started");
    TiffWriteLayout l = WriteLayoutOf(dib);
    SetWriteTags(tif, dib, l);
    if (ThreadCount() > 1 && l.h > l.rps) {
        if (Status s = EncodeStrips(t, dib, l, progress); !s) return s;
    } else {
        std::vector<uint8_t> strip(l.line * l.rps);
        for (uint32_t y = 0, s = 0; y < l.h; y += l.rps, ++s) {
            const size_t bytes = FillStrip(dib, l, y, strip.data());
            if (TIFFWriteEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(bytes)) < 0)
                return t.Error("the TIFF data cannot be written");
            const uint32_t next = y + l.rps;
            if (progress && next < l.h && progress->Step(next, l.h)) return Status::Cancelled();
        }
    }
    if (!TIFFFlush(tif)) return t.Error("the TIFF directory cannot be written");
    t.Close();
    if (!mem.error.empty()) return BadImage("the TIFF file cannot be written (" + mem.error + ")");
    return {};
}

}  // namespace

Status EncodeTiff(const Dib& dib, std::vector<uint8_t>& out, Progress* progress) {
    out.clear();
    MemFile mem;
    mem.sink = &out;
    TiffHandle t(mem, "w", std::numeric_limits<tmsize_t>::max());
    return WriteTiff(t, mem, dib, progress);
}

Status WriteTiffFile(const Dib& dib, const std::string& path, Progress* progress) {
    MemFile mem;
    TiffHandle t(mem, path, "w");
    return WriteTiff(t, mem, dib, progress);
}

}  // namespace orvel
