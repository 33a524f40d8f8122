#pragma once
// TIFF reading and writing through libtiff, from and to memory.
//
// Reading takes the first image of the file. Grey images of 1 bit become 1-bit images and
// of 2, 4 and 8 bits 8-bit grey images (min-is-white is turned into min-is-black, so that
// pixel values are brightness); signed 8-bit grey is shifted by 128; 16-bit (unsigned or
// signed) and 32-bit floating-point grey are scaled to 8 bits by their actual minimum and
// maximum (a constant image keeps its value when it fits in 8 bits, else becomes mid-grey),
// and a note says so. Grey with extra samples (alpha) is read as its grey sample. The image
// data a file declares must fit what the file holds (times the most its compression can
// expand), checked before anything is allocated. Palette images of 2 to 8 bits become 8-bit images
// with that table, 1-bit ones 1-bit images; 8-bit RGB (contiguous or planar, extra samples dropped)
// becomes 24 bits. Strips or tiles and every compression libtiff was built with are read. Anything
// else goes through libtiff's RGBA reader to 24 bits. The orientation tag is applied (mirrors, half
// and quarter turns), and rows land bottom-up like every Dib's.
//
// Writing gives min-is-black grey when the table is the plain black-to-white ramp and a
// palette image for any other table (so values and colours come back exactly), at 1 or 8
// bits, and 24-bit RGB; LZW-compressed (with the horizontal predictor for grey and RGB), in
// strips.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/io/bmp_codec.h"

namespace orvel {

/// What a TIFF file held, as opposed to the Dib it became.
struct TiffFacts {
    int bitsPerSample = 0;
    int samplesPerPixel = 0;
    std::string photometric;  ///< "min-is-black", "min-is-white", "palette", "RGB", …
    std::string compression;  ///< "none", or libtiff's codec name, e.g. "LZW", "PackBits"
    bool tiled = false;
    bool planar = false;             ///< samples stored in separate planes
    std::vector<std::string> notes;  ///< what reading changed (scaling, conversions)
};

/// True when `data` starts with a TIFF or BigTIFF signature.
bool LooksLikeTiff(std::span<const uint8_t> data);

/// Decodes the first image of a TIFF file held in memory. Sizes are checked against the side
/// limit and `limits` before anything is allocated, and libtiff's own allocations are capped
/// by the same limit. A bad file gives msg::ImageError with libtiff's or our text; `out` stays
/// null.
Status DecodeTiff(std::span<const uint8_t> data, Dib& out, TiffFacts* facts = nullptr,
                  const DecodeLimits& limits = {});

/// The same, read straight from the open file `fd` of `size` bytes: strips and tiles are read
/// as they are needed, without holding the file in memory.
Status DecodeTiffFile(int fd, uint64_t size, Dib& out, TiffFacts* facts = nullptr,
                      const DecodeLimits& limits = {});

/// Encodes `dib` as an LZW-compressed TIFF file into `out`.
Status EncodeTiff(const Dib& dib, std::vector<uint8_t>& out, Progress* progress = nullptr);
/// The same, written straight to the file `path` (the caller makes it atomic).
Status WriteTiffFile(const Dib& dib, const std::string& path, Progress* progress = nullptr);

}  // namespace orvel
