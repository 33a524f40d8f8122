#pragma once
// The BMP/DIB/RLE codec. A BMP file is a 14-byte file header ("BM", size, pixel-data offset)
// followed by a packed DIB; the same bytes are what overlay side files and the clipboard
// carry, so this codec is shared by all of them.
//
// Reading takes 1-, 4-, 8-, 16-, 24- and 32-bit files, RLE4 and RLE8 compression, bit-field
// masks, top-down rows (negative height) and the old 12-byte core header, with or without
// the file header. The result is always one of the Dib depths: 1 and 8 bits keep their
// depth and table, 4 bits become 8 bits with the same 16-entry table (the other entries
// black), 16, 24 and 32 bits become 24 bits.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/dib.h"

namespace orvel {

/// Bounds on what a decoder may allocate for one image.
struct DecodeLimits {
    /// The largest pixel buffer (and any single work buffer) a decoder allocates, in bytes.
    /// The default admits every image the side limit (32767) allows.
    uint64_t maxImageBytes = uint64_t{4} << 30;
    /// Polled while decoding large images; null for none.
    Progress* progress = nullptr;
};

/// What a BMP file held, as opposed to the Dib it became.
struct BmpFacts {
    int fileBits = 0;         ///< bits per pixel in the file
    std::string compression;  ///< "none", "RLE8", "RLE4" or "bit fields"
    bool topDown = false;     ///< rows stored top row first
    bool coreHeader = false;  ///< the 12-byte header
    bool fileHeader = true;   ///< false for a bare packed DIB
};

/// True when `data` starts like a BMP file ("BM") or a bare packed DIB (a known header size).
bool LooksLikeBmp(std::span<const uint8_t> data);

/// Decodes a BMP file or bare packed DIB. Every size, offset, table length, index and RLE
/// code is checked before use; a bad file gives msg::ImageError "Image Error: %s" with a text
/// saying what is wrong, a failed allocation msg::InsufficientMemory, and `out` stays null.
Status DecodeBmp(std::span<const uint8_t> data, Dib& out, BmpFacts* facts = nullptr,
                 const DecodeLimits& limits = {});

/// Reading a large uncompressed file straight into the Dib, without holding the file in
/// memory first. `head` is the start of a file of `fileSize` bytes, holding at least its
/// headers and colour table. When the rows are stored uncompressed, `dib` is made with its
/// table and the caller reads the file's rows (`fileStride` bytes each, from `rowsOffset`) into
/// it: at 1, 8 and 24 bits they are the Dib's rows as they are (dib.sizeImage() bytes into
/// dib.bits(), row by row in reverse order when facts.topDown); at 4, 16 and 32 bits each file
/// row goes through `convert` into its Dib row. Then the caller calls FinishBmpDirectRead.
/// For RLE files `dib` stays null (the file is decoded whole with DecodeBmp); the checks and
/// reports are DecodeBmp's.
using BmpRowConverter = std::function<void(const uint8_t* fileRow, uint8_t* dibRow)>;
struct BmpDirectRead {
    Dib dib;
    uint64_t rowsOffset = 0;
    uint64_t fileStride = 0;
    uint32_t colorsUsed = 0;
    BmpFacts facts;
    BmpRowConverter convert;  ///< null when file rows are Dib rows
    bool rle = false;         ///< RLE-compressed: read it with DecodeBmpRleStream
};
Status StartBmpDirectRead(std::span<const uint8_t> head, uint64_t fileSize, BmpDirectRead& read,
                          const DecodeLimits& limits = {});
/// Clears the row padding and checks the indices against the table (the Dib is dropped on
/// failure).
Status FinishBmpDirectRead(BmpDirectRead& read);

/// Reads `n` bytes of the file at `offset` into `out`; false on an error or an early end.
using BmpByteReader = std::function<bool(uint8_t* out, uint64_t n, uint64_t offset)>;

/// Decodes an RLE file of `fileSize` bytes whose start is `head` (as for StartBmpDirectRead),
/// reading its codes through `read` a window at a time rather than holding the file whole.
/// The checks and reports are DecodeBmp's.
Status DecodeBmpRleStream(std::span<const uint8_t> head, uint64_t fileSize,
                          const BmpByteReader& read, Dib& out, BmpFacts* facts = nullptr,
                          const DecodeLimits& limits = {});

/// Encodes `dib` as a BMP file: the file header and the packed DIB. With `rle8` an 8-bit
/// image is RLE8-compressed (other depths are always written uncompressed). An uncompressed
/// file holds the Dib's own bytes, so decoding it gives back an identical Dib.
std::vector<uint8_t> EncodeBmp(const Dib& dib, bool rle8 = false);

/// The RLE8 file of an 8-bit `dib` handed to `put` piece by piece, in order (the bytes of
/// EncodeBmp(dib, true)), so that it is never held whole; rows are encoded on every thread.
/// False when `put` fails or the image is not 8-bit.
bool WriteBmpRle8(const Dib& dib, const std::function<bool(std::span<const uint8_t>)>& put);

}  // namespace orvel
