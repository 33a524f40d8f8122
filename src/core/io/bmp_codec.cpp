#include "core/io/bmp_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "core/base/bytes.h"
#include "core/base/parallel.h"
#include "core/io/decode_checks.h"

namespace orvel {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;

enum Compression : uint32_t {
    kBiRgb = 0,
    kBiRle8 = 1,
    kBiRle4 = 2,
    kBiBitFields = 3,
    kBiAlphaBitFields = 6,
};

std::string N(uint64_t v) {
    return std::to_string(v);
}

bool KnownHeaderSize(uint32_t size) {
    return size == kCoreHeaderSize || size == 40 || size == 52 || size == 56 || size == 64 ||
           size == 108 || size == 124;
}

// One colour channel of a bit-field pixel: mask, shift and the channel's largest value.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    std::vector<uint8_t> lut;  // value → 0…255 when the channel has at most 16 bits

    explicit Channel(uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        max = m >> shift;
        if (max <= 0xFFFF) {
            lut.resize(max + 1);
            for (uint32_t v = 0; v <= max; ++v)
                lut[v] = static_cast<uint8_t>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
        }
    }
    uint8_t operator()(uint32_t pixel) const {
        if (max == 0) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        if (!lut.empty()) return lut[v];
        return static_cast<uint8_t>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
    }
};

// Polls `progress` every few rows; true when the user cancelled.
struct RowPoll {
    Progress* progress;
    int64_t total;
    int64_t every;
    RowPoll(Progress* p, int64_t rows) : progress(p), total(rows), every(StepInterval(rows)) {}
    bool operator()(int64_t row) const {
        return progress && row % every == 0 && progress->Step(row, total);
    }
};

// Clears the bytes and bits of each row past the last pixel, so that decoded images compare
// equal however the file filled its padding.
void ClearPadding(Dib& d) {
    const size_t used =
        (static_cast<size_t>(d.width()) * static_cast<size_t>(d.bitCount()) + 7) / 8;
    const int tailBits = (d.width() * d.bitCount()) % 8;
    const auto lastMask = static_cast<uint8_t>(0xFF00u >> tailBits);
    for (int y = 0; y < d.height(); ++y) {
        uint8_t* r = d.row(y);
        if (tailBits) r[used - 1] &= lastMask;
        std::memset(r + used, 0, d.stride() - used);
    }
}

// Checks that every pixel of an 8-bit (or 1-bit) image indexes one of `used` table entries.
Status CheckIndices(const Dib& d, uint32_t used) {
    const int w = d.width();
    for (int y = 0; y < d.height(); ++y) {
        const uint8_t* r = d.row(y);
        if (d.bitCount() == 8) {
            const uint8_t top = *std::max_element(r, r + w);
            if (top >= used) {
                const auto x = std::find_if(r, r + w, [&](uint8_t v) { return v >= used; }) - r;
                return BadImage("pixel (" + N(static_cast<uint64_t>(x)) + ", " + N(y) +
                                ") has colour index " + N(r[x]) + ", but the colour table has " +
                                N(used) + " entries");
            }
        } else if (d.bitCount() == 1 && used < 2) {
            for (int x = 0; x < w; ++x)
                if ((r[x >> 3] >> (7 - (x & 7))) & 1)
                    return BadImage("pixel (" + N(x) + ", " + N(y) +
                                    ") has colour index 1, but the colour table has 1 entry");
        }
    }
    return {};
}

// The RLE codes as a stream of bytes: all of them in memory, or a file read a window at a
// time, so that a large file is never held whole.
class RleBytes {
  public:
    explicit RleBytes(std::span<const uint8_t> all) : data_(all.data()), len_(all.size()) {}
    RleBytes(const BmpByteReader& read, uint64_t offset, uint64_t end)
        : read_(&read), next_(offset), end_(end), window_(kWindow) {
        data_ = window_.data();
    }
    // Makes up to `k` bytes (at most 512) readable at the cursor; fewer only at the end of
    // the data or when the file cannot be read.
    size_t Ensure(size_t k) {
        if (len_ - i_ >= k || !read_ || failed_) return std::min(k, len_ - i_);
        const size_t keep = len_ - i_;
        std::memmove(window_.data(), window_.data() + i_, keep);
        const auto more = static_cast<size_t>(std::min<uint64_t>(kWindow - keep, end_ - next_));
        if (more > 0 && !(*read_)(window_.data() + keep, more, next_)) {
            failed_ = true;
            return std::min(k, keep);
        }
        next_ += more;
        i_ = 0;
        len_ = keep + more;
        return std::min(k, len_);
    }
    const uint8_t* At() const { return data_ + i_; }
    void Skip(size_t k) { i_ += k; }
    bool failed() const { return failed_; }

  private:
    static constexpr size_t kWindow = 1 << 20;
    const uint8_t* data_ = nullptr;
    size_t len_ = 0, i_ = 0;
    const BmpByteReader* read_ = nullptr;
    uint64_t next_ = 0, end_ = 0;
    std::vector<uint8_t> window_;
    bool failed_ = false;
};

// RLE4 and RLE8: runs, literals, end of line, end of bitmap and deltas. The image is
// bottom-up and zero-filled; skipped pixels stay index 0.
Status DecodeRle(RleBytes& src, Dib& d, int bits, const DecodeLimits& limits) {
    const int w = d.width(), h = d.height();
    const RowPoll poll(limits.progress, h);
    int x = 0, y = 0;
    auto where = [&] {
        std::string at = "(";
        at += N(x);
        at += ", ";
        at += N(y);
        at += ')';
        return at;
    };
    while (true) {
        if (src.Ensure(2) < 2) {
            if (y >= h) return {};  // every row ended; only the end-of-bitmap code is missing
            return BadImage("the RLE data ends at " + where() + " before the end-of-bitmap code");
        }
        const uint8_t count = src.At()[0], value = src.At()[1];
        src.Skip(2);
        if (count > 0) {
            if (y >= h) return BadImage("an RLE run lies beyond the last row");
            if (x + count > w)
                return BadImage("an RLE run of " + N(count) + " pixels at " + where() +
                                " leaves the row of " + N(w) + " pixels");
            uint8_t* r = d.row(y) + x;
            if (bits == 8) {
                std::memset(r, value, count);
            } else {
                const auto hi = static_cast<uint8_t>(value >> 4),
                           lo = static_cast<uint8_t>(value & 15);
                for (int k = 0; k < count; ++k) r[k] = (k & 1) ? lo : hi;
            }
            x += count;
        } else if (value == 0) {  // end of line
            x = 0;
            if (y < h) ++y;
            if (poll(y)) return Status::Cancelled();
        } else if (value == 1) {  // end of bitmap
            return {};
        } else if (value == 2) {  // delta
            if (src.Ensure(2) < 2)
                return BadImage("the RLE data ends inside a delta at " + where());
            const int dx = src.At()[0], dy = src.At()[1];
            src.Skip(2);
            if (x + dx > w || y + dy >= h)
                return BadImage("an RLE delta of (" + N(dx) + ", " + N(dy) + ") from " + where() +
                                " leaves the image of " + N(w) + " x " + N(h) + " pixels");
            x += dx;
            y += dy;
        } else {  // a literal of `value` pixels, padded to a 16-bit boundary
            const int count2 = value;
            const size_t bytes = bits == 8 ? count2 : (count2 + 1) / 2;
            if (y >= h) return BadImage("an RLE literal lies beyond the last row");
            if (x + count2 > w)
                return BadImage("an RLE literal of " + N(count2) + " pixels at " + where() +
                                " leaves the row of " + N(w) + " pixels");
            const size_t padded = (bytes + 1) & ~size_t{1};
            const size_t have = src.Ensure(padded);
            if (have < bytes) return BadImage("the RLE data ends inside a literal at " + where());
            uint8_t* r = d.row(y) + x;
            const uint8_t* s = src.At();
            if (bits == 8) {
                std::memcpy(r, s, bytes);
            } else {
                for (int k = 0; k < count2; ++k)
                    r[k] = (k & 1) ? (s[k >> 1] & 15) : (s[k >> 1] >> 4);
            }
            src.Skip(have);
            x += count2;
        }
    }
}

// Appends the RLE8 code of one row: runs of two or more equal pixels, literals of three or
// more pixels where values change, single pixels as runs of one.
void EncodeRle8Row(const uint8_t* p, int w, std::vector<uint8_t>& out) {
    int i = 0;
    while (i < w) {
        int run = 1;
        while (i + run < w && run < 255 && p[i + run] == p[i]) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(run));
            out.push_back(p[i]);
            i += run;
            continue;
        }
        // A literal stretches until a run of three starts.
        int j = i;
        while (j < w && j - i < 255) {
            if (j + 2 < w && p[j] == p[j + 1] && p[j] == p[j + 2]) break;
            ++j;
        }
        const int len = j - i;
        if (len < 3) {
            for (int k = 0; k < len; ++k) {
                out.push_back(1);
                out.push_back(p[i + k]);
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(len));
            out.insert(out.end(), p + i, p + j);
            if (len & 1) out.push_back(0);
        }
        i = j;
    }
}

// Everything known before the pixel data: checked sizes, offsets and the table.
struct Layout {
    BmpFacts facts;
    int width = 0, height = 0;
    uint32_t bits = 0, compression = 0;
    bool rle = false;
    const uint8_t* header = nullptr;  // the info header, inside the bytes parsed
    uint64_t tableStart = 0, entry = 4, used = 0, pixStart = 0, srcStride = 0;
    uint32_t masks[3] = {0, 0, 0};
};

// Parses and checks the headers and table in `data` (the file's first bytes, or all of it)
// of a file of `fileSize` bytes.
Status ParseLayout(std::span<const uint8_t> data, uint64_t fileSize, Layout& L) {
    const uint8_t* p = data.data();
    const size_t n = data.size();  // the bytes at hand: headers and table must lie here
    BmpFacts& f = L.facts;
    size_t dib = 0;
    uint64_t offBits = 0;
    if (n >= 2 && p[0] == 'B' && p[1] == 'M') {
        if (n < kFileHeaderSize + 4) return BadImage("the file is too short to hold a BMP header");
        dib = kFileHeaderSize;
        offBits = GetLe32(p + 10);
    } else {
        f.fileHeader = false;
        if (n < 4) return BadImage("the file is too short to be an image");
    }
    const uint32_t hsize = GetLe32(p + dib);
    if (!KnownHeaderSize(hsize)) return BadImage("unknown BMP header size " + N(hsize));
    if (hsize > n - dib) return BadImage("the file ends inside its BMP header");

    const uint8_t* h = p + dib;
    int64_t width, height;
    uint32_t planes, bits, compression = kBiRgb, clrUsed = 0;
    if (hsize == kCoreHeaderSize) {
        f.coreHeader = true;
        width = GetLe16(h + 4);
        height = GetLe16(h + 6);
        planes = GetLe16(h + 8);
        bits = GetLe16(h + 10);
    } else {
        width = static_cast<int32_t>(GetLe32(h + 4));
        height = static_cast<int32_t>(GetLe32(h + 8));
        planes = GetLe16(h + 12);
        bits = GetLe16(h + 14);
        compression = GetLe32(h + 16);
        clrUsed = GetLe32(h + 32);
    }
    if (planes != 1) return BadImage("the BMP header gives " + N(planes) + " planes; it must be 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return BadImage(N(bits) + " bits per pixel is not a BMP depth (1, 4, 8, 16, 24 or 32)");
    f.fileBits = static_cast<int>(bits);
    switch (compression) {
        case kBiRgb:
            f.compression = "none";
            break;
        case kBiRle8:
            if (bits != 8)
                return BadImage("RLE8 compression needs 8 bits per pixel, not " + N(bits));
            f.compression = "RLE8";
            break;
        case kBiRle4:
            if (bits != 4)
                return BadImage("RLE4 compression needs 4 bits per pixel, not " + N(bits));
            f.compression = "RLE4";
            break;
        case kBiBitFields:
        case kBiAlphaBitFields:
            if (bits != 16 && bits != 32)
                return BadImage("bit-field masks need 16 or 32 bits per pixel, not " + N(bits));
            f.compression = "bit fields";
            break;
        default:
            return BadImage("BMP compression " + N(compression) + " is not supported");
    }
    f.topDown = height < 0;
    if (f.topDown) height = -height;
    if (Status s = CheckImageSides(width, height); !s) return s;
    const bool rle = compression == kBiRle8 || compression == kBiRle4;
    if (rle && f.topDown) return BadImage("a top-down BMP cannot be RLE-compressed");

    // Bit-field masks: inside a long header, or right after a 40-byte one.
    uint64_t tableStart = dib + hsize;
    uint32_t masks[3] = {0, 0, 0};
    if (bits == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bits == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    if (compression == kBiBitFields || compression == kBiAlphaBitFields) {
        const uint8_t* m = h + 40;
        if (hsize < 52) {
            const uint64_t extra = compression == kBiBitFields ? 12 : 16;
            if (tableStart + extra > n) return BadImage("the file ends inside its bit-field masks");
            m = p + tableStart;
            tableStart += extra;
        }
        for (int c = 0; c < 3; ++c) masks[c] = GetLe32(m + 4 * c);
    }

    // Colour table.
    const uint64_t entry = f.coreHeader ? 3 : 4;
    uint64_t used = 0;
    if (bits <= 8) {
        const uint64_t most = uint64_t{1} << bits;
        used = clrUsed == 0 ? most : clrUsed;
        if (used > most)
            return BadImage("the colour table claims " + N(used) + " colours; a " + N(bits) +
                            "-bit image has at most " + N(most));
        // Old core-header files may carry a shorter table, as the pixel offset shows.
        if (f.coreHeader && offBits > tableStart && (offBits - tableStart) / entry < used)
            used = std::max<uint64_t>(1, (offBits - tableStart) / entry);
    }
    uint64_t tableEnd = tableStart + used * entry;
    if (bits > 8 && !f.fileHeader) tableEnd += uint64_t{clrUsed} * 4;  // an optional table
    if (tableEnd > n) return BadImage("the file ends inside its colour table");

    uint64_t pixStart = tableEnd;
    if (f.fileHeader && offBits != 0) {
        if (offBits < tableEnd)
            return BadImage("the pixel data offset " + N(offBits) +
                            " lies inside the header or colour table, which end at " + N(tableEnd));
        if (offBits > fileSize)
            return BadImage("the pixel data offset " + N(offBits) +
                            " lies beyond the end of the file (" + N(fileSize) + " bytes)");
        pixStart = offBits;
    }
    const int w = static_cast<int>(width), hh = static_cast<int>(height);
    const uint64_t srcStride = DibStride(w, static_cast<int>(bits));
    if (!rle && fileSize - pixStart < srcStride * static_cast<uint64_t>(hh))
        return BadImage("the pixel data is truncated: " + N(srcStride * static_cast<uint64_t>(hh)) +
                        " bytes are needed after offset " + N(pixStart) + ", the file holds " +
                        N(fileSize - pixStart));
    // RLE codes give at most 255 pixels per 2 bytes. End-of-line, delta and end-of-bitmap codes
    // can skip more, but a file that leaves most of a large image to them is not an image worth
    // gigabytes of memory; small images are always read.
    if (rle) {
        const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(hh);
        const uint64_t most = std::max<uint64_t>((fileSize - pixStart) * 128, uint64_t{1} << 20);
        if (pixels > most)
            return BadImage("the RLE data of " + N(fileSize - pixStart) +
                            " bytes cannot describe " + N(w) + " x " + N(hh) + " pixels");
    }
    L.width = w;
    L.height = hh;
    L.bits = bits;
    L.compression = compression;
    L.rle = rle;
    L.header = h;
    L.tableStart = tableStart;
    L.entry = entry;
    L.used = used;
    L.pixStart = pixStart;
    L.srcStride = srcStride;
    std::copy(masks, masks + 3, L.masks);
    return {};
}

// Turns one file row of a 4-, 16- or 32-bit layout into a row of its Dib (8 or 24 bits).
BmpRowConverter MakeRowConverter(const Layout& L) {
    const int w = L.width;
    if (L.bits == 4) {
        return [w](const uint8_t* s, uint8_t* r) {
            for (int x = 0; x + 1 < w; x += 2) {
                r[x] = s[x >> 1] >> 4;
                r[x + 1] = s[x >> 1] & 15;
            }
            if (w & 1) r[w - 1] = s[(w - 1) >> 1] >> 4;
        };
    }
    // The channels' tables are made once, not per row.
    auto channels = std::make_shared<const std::array<Channel, 3>>(
        std::array<Channel, 3>{Channel(L.masks[0]), Channel(L.masks[1]), Channel(L.masks[2])});
    const uint32_t bits = L.bits;
    return [w, bits, channels](const uint8_t* s, uint8_t* r) {
        const auto& [red, green, blue] = *channels;
        for (int x = 0; x < w; ++x) {
            const uint32_t v = bits == 16 ? GetLe16(s + 2 * static_cast<size_t>(x))
                                          : GetLe32(s + 4 * static_cast<size_t>(x));
            r[3 * x] = blue(v);
            r[3 * x + 1] = green(v);
            r[3 * x + 2] = red(v);
        }
    };
}

// Makes the Dib of a checked layout, with its colour table.
Status MakeDib(std::span<const uint8_t> data, const Layout& L, const DecodeLimits& limits, Dib& d) {
    const int outBits = L.bits == 1 ? 1 : L.bits <= 8 ? 8 : 24;
    if (Status s = AllocateDib(L.width, L.height, outBits, limits, d); !s) return s;
    const uint8_t* table = data.data() + L.tableStart;
    for (int i = 0; i < d.numColors(); ++i) {
        if (static_cast<uint64_t>(i) < L.used) {
            const uint8_t* e = table + L.entry * static_cast<uint64_t>(i);
            d.setColor(i, {e[2], e[1], e[0]});
        } else {
            d.setColor(i, {0, 0, 0});
        }
    }
    if (!L.facts.coreHeader) {  // keep the file's resolution
        PutLe32(d.bytes().data() + 24, GetLe32(L.header + 24));
        PutLe32(d.bytes().data() + 28, GetLe32(L.header + 28));
    }
    return {};
}

// The checks after the rows are in: padding cleared, indices inside the table.
Status FinishRows(const Layout& L, Dib& d) {
    if (d.stride() * 8 != static_cast<size_t>(d.width()) * d.bitCount()) ClearPadding(d);
    if (L.bits <= 8 && L.used < (uint64_t{1} << L.bits))
        return CheckIndices(d, static_cast<uint32_t>(L.used));
    return {};
}

}  // namespace

bool LooksLikeBmp(std::span<const uint8_t> data) {
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return true;
    return data.size() >= 4 && KnownHeaderSize(GetLe32(data.data()));
}

Status DecodeBmp(std::span<const uint8_t> data, Dib& out, BmpFacts* facts,
                 const DecodeLimits& limits) {
    out = Dib();
    Layout L;
    if (Status s = ParseLayout(data, data.size(), L); !s) return s;
    const std::span<const uint8_t> pixels = data.subspan(static_cast<size_t>(L.pixStart));
    const int hh = L.height;
    const uint32_t bits = L.bits;
    const uint64_t srcStride = L.srcStride;
    const BmpFacts& f = L.facts;
    Dib d;
    if (Status s = MakeDib(data, L, limits, d); !s) return s;

    const RowPoll poll(limits.progress, hh);
    auto srcRow = [&](int y) {  // file row holding image row y (from the bottom)
        const int fy = f.topDown ? hh - 1 - y : y;
        return pixels.data() + srcStride * static_cast<uint64_t>(fy);
    };
    if (L.rle) {
        RleBytes codes(pixels);
        if (Status s = DecodeRle(codes, d, static_cast<int>(bits), limits); !s) return s;
    } else if (bits == 1 || bits == 8 || bits == 24) {
        if (!f.topDown) {
            std::memcpy(d.bits(), pixels.data(), d.sizeImage());
        } else {
            for (int y = 0; y < hh; ++y) std::memcpy(d.row(y), srcRow(y), d.stride());
        }
    } else {  // 4 bits to 8, 16 and 32 bits through the masks to 24
        const BmpRowConverter convert = MakeRowConverter(L);
        for (int y = 0; y < hh; ++y) {
            convert(srcRow(y), d.row(y));
            if (poll(y)) return Status::Cancelled();
        }
    }
    if (Status s = FinishRows(L, d); !s) return s;
    if (facts) *facts = f;
    out = std::move(d);
    return {};
}

Status StartBmpDirectRead(std::span<const uint8_t> head, uint64_t fileSize, BmpDirectRead& r,
                          const DecodeLimits& limits) {
    r = BmpDirectRead();
    Layout L;
    if (Status s = ParseLayout(head, fileSize, L); !s) return s;
    r.rle = L.rle;
    if (L.rle) return {};
    if (Status s = MakeDib(head, L, limits, r.dib); !s) return s;
    if (L.bits != 1 && L.bits != 8 && L.bits != 24) r.convert = MakeRowConverter(L);
    r.fileStride = L.srcStride;
    r.rowsOffset = L.pixStart;
    r.facts = L.facts;
    r.colorsUsed = static_cast<uint32_t>(L.used);
    return {};
}

Status FinishBmpDirectRead(BmpDirectRead& r) {
    Layout L;
    L.bits = static_cast<uint32_t>(r.facts.fileBits);
    L.used = r.colorsUsed;
    if (Status s = FinishRows(L, r.dib); !s) {
        r.dib = Dib();
        return s;
    }
    return {};
}

Status DecodeBmpRleStream(std::span<const uint8_t> head, uint64_t fileSize,
                          const BmpByteReader& read, Dib& out, BmpFacts* facts,
                          const DecodeLimits& limits) {
    out = Dib();
    Layout L;
    if (Status s = ParseLayout(head, fileSize, L); !s) return s;
    if (!L.rle) return BadImage("the BMP file is not RLE-compressed");
    Dib d;
    if (Status s = MakeDib(head, L, limits, d); !s) return s;
    RleBytes codes(read, L.pixStart, fileSize);
    Status s = DecodeRle(codes, d, static_cast<int>(L.bits), limits);
    if (codes.failed()) return BadImage("the file cannot be read to its end");
    if (!s) return s;
    if (Status f = FinishRows(L, d); !f) return f;
    if (facts) *facts = L.facts;
    out = std::move(d);
    return {};
}

std::vector<uint8_t> EncodeBmp(const Dib& dib, bool rle8) {
    std::vector<uint8_t> out;
    if (dib.null()) return out;
    const std::span<const uint8_t> bytes = dib.bytes();
    const size_t offBits = kFileHeaderSize + dib.bitsOffset();
    auto fileHeader = [&](size_t total) {
        out[0] = 'B';
        out[1] = 'M';
        PutLe32(out.data() + 2, static_cast<uint32_t>(total));
        PutLe32(out.data() + 6, 0);
        PutLe32(out.data() + 10, static_cast<uint32_t>(offBits));
    };
    if (!rle8 || dib.bitCount() != 8) {
        out.resize(kFileHeaderSize + bytes.size());
        fileHeader(out.size());
        std::memcpy(out.data() + kFileHeaderSize, bytes.data(), bytes.size());
        return out;
    }
    out.reserve(offBits + dib.sizeImage() / 4);
    WriteBmpRle8(dib, [&](std::span<const uint8_t> piece) {
        out.insert(out.end(), piece.begin(), piece.end());
        return true;
    });
    return out;
}

bool WriteBmpRle8(const Dib& dib, const std::function<bool(std::span<const uint8_t>)>& put) {
    if (dib.null() || dib.bitCount() != 8) return false;
    const int w = dib.width(), h = dib.height();
    // The code of row y with its end-of-line (end-of-bitmap after the last row).
    auto encode = [&](int y, std::vector<uint8_t>& out) {
        EncodeRle8Row(dib.row(y), w, out);
        out.push_back(0);
        out.push_back(y + 1 < h ? 0 : 1);
    };
    // The headers give the file's size, so the rows' code sizes are counted first.
    std::vector<uint64_t> rowBytes(static_cast<size_t>(h));
    ParallelFor(0, h, RowsForPixels(w, 1 << 18), [&](int y0, int y1) {
        std::vector<uint8_t> scratch;
        for (int y = y0; y < y1; ++y) {
            scratch.clear();
            encode(y, scratch);
            rowBytes[static_cast<size_t>(y)] = scratch.size();
        }
    });
    uint64_t codes = 0;
    for (const uint64_t n : rowBytes) codes += n;
    const size_t offBits = kFileHeaderSize + dib.bitsOffset();
    std::vector<uint8_t> head(offBits);
    head[0] = 'B';
    head[1] = 'M';
    PutLe32(head.data() + 2, static_cast<uint32_t>(offBits + codes));
    PutLe32(head.data() + 10, static_cast<uint32_t>(offBits));
    std::memcpy(head.data() + kFileHeaderSize, dib.bytes().data(), dib.bitsOffset());
    PutLe32(head.data() + kFileHeaderSize + 16, kBiRle8);
    PutLe32(head.data() + kFileHeaderSize + 20, static_cast<uint32_t>(codes));
    if (!put(head)) return false;
    // Then a chunk of rows at a time, encoded in bands and handed on in order.
    const int chunk = std::max(1, static_cast<int>((int64_t{8} << 20) / std::max(1, w)));
    std::vector<std::vector<uint8_t>> rows;
    for (int a = 0; a < h; a += chunk) {
        const int b = std::min(h, a + chunk);
        rows.assign(static_cast<size_t>(b - a), {});
        ParallelFor(a, b, RowsForPixels(w, 1 << 18), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) encode(y, rows[static_cast<size_t>(y - a)]);
        });
        for (const std::vector<uint8_t>& r : rows)
            if (!put(r)) return false;
    }
    return true;
}

}  // namespace orvel
