// Feeds arbitrary bytes to the BMP/DIB/RLE reader. Whatever it accepts must survive a write
// and a second read unchanged, uncompressed and (for 8 bits) RLE8. The reading straight from a
// file (headers first, then the rows where they lie, or the RLE codes a window at a time) must
// give what the whole-file reader gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/io/bmp_codec.h"

namespace {
using namespace orvel;

// The direct read of a file held in `data`: what the program does with pread.
bool DirectRead(const uint8_t* data, size_t size, const DecodeLimits& limits, Dib& out) {
    BmpDirectRead r;
    if (!StartBmpDirectRead({data, size}, size, r, limits).ok()) return false;
    if (r.rle) {  // the codes a window at a time
        const BmpByteReader read = [&](uint8_t* into, uint64_t n, uint64_t offset) {
            if (offset > size || n > size - offset) return false;
            std::memcpy(into, data + offset, static_cast<size_t>(n));
            return true;
        };
        return DecodeBmpRleStream({data, size}, size, read, out, nullptr, limits).ok();
    }
    if (r.dib.null()) return false;
    const int h = r.dib.height();
    std::vector<uint8_t> row(r.fileStride);
    for (int fy = 0; fy < h; ++fy) {
        const uint64_t at = r.rowsOffset + r.fileStride * static_cast<uint64_t>(fy);
        if (at + r.fileStride > size) return false;
        uint8_t* dst = r.dib.row(r.facts.topDown ? h - 1 - fy : fy);
        if (r.convert) {
            std::memcpy(row.data(), data + at, r.fileStride);
            r.convert(row.data(), dst);
        } else {
            std::memcpy(dst, data + at, r.dib.stride());
        }
    }
    if (!FinishBmpDirectRead(r).ok()) return false;
    out = std::move(r.dib);
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const DecodeLimits limits{.maxImageBytes = 1u << 20};
    Dib d;
    const bool whole = DecodeBmp({data, size}, d, nullptr, limits).ok();
    Dib direct;
    const bool straight = DirectRead(data, size, limits, direct);
    if (straight && (!whole || !(direct == d))) std::abort();
    if (!whole) {
        if (!d.null()) std::abort();  // a failure never hands out an image
        return 0;
    }
    for (bool rle : {false, true}) {
        Dib again;
        if (!DecodeBmp(EncodeBmp(d, rle), again, nullptr, limits).ok() || !(again == d))
            std::abort();
    }
    return 0;
}
