#pragma once
// The packed device-independent bitmap: one contiguous buffer holding a BITMAPINFOHEADER,
// the colour table and the rows, bottom-up, each padded to 4 bytes. Depths 1 (overlay
// planes), 8 (grey and palette images) and 24 (colour images, stored B, G, R).
// Coordinates: x from the left, y from the bottom row (the buffer's own row order).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/zeroed_allocator.h"
#include "core/image/palette.h"
#include "core/image/views.h"

namespace orvel {

/// The largest width and height an image may have (the record stores them in 16 bits).
inline constexpr int kMaxImageSide = 32767;

/// The 40-byte header, as it lies at the start of the buffer (little-endian fields).
struct BitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
inline constexpr size_t kInfoHeaderSize = 40;

/// Error codes of the bitmap operations (negative, as 32-bit results carry them).
enum DibError : int {
    kDibOk = 0,
    kDibNoMemory = -1,
    kDibBadHandle = -2,   ///< a null or malformed bitmap
    kDibCorrupted = -3,   ///< header and buffer disagree
    kDibOutOfRange = -4,  ///< a pixel or row outside the image
    kDibBadDepth = -5,    ///< a depth the operation does not take
    kDibBadSize = -6,     ///< width or height outside 1 … 32767
    kDibBadMode = -7,     ///< a row accessor opened for the other direction
};

/// Bytes per row of a `width`-pixel row at `bits` per pixel, padded to 4 bytes.
constexpr size_t DibStride(int width, int bits) {
    return ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
}

/// Colour-table entries for a depth (2, 16 or 256; 0 for 24 bits).
int ColorsForDepth(int bits);

class Dib {
  public:
    Dib() = default;  ///< a null bitmap
    bool null() const { return buf_.empty(); }
    explicit operator bool() const { return !null(); }

    int width() const { return width_; }
    int height() const { return height_; }
    int bitCount() const { return bits_; }
    size_t stride() const { return stride_; }
    /// Entries of the colour table.
    int numColors() const { return colors_; }
    /// Offset of the pixel rows from the start of the buffer.
    size_t bitsOffset() const { return kInfoHeaderSize + 4 * static_cast<size_t>(colors_); }
    size_t sizeImage() const { return stride_ * static_cast<size_t>(height_); }

    BitmapInfoHeader header() const;

    Rgb color(int index) const;
    void setColor(int index, Rgb c);
    /// The colour table as a palette value (entries past the table are black).
    Palette palette() const;
    /// Rewrites the colour table from `p` (the first numColors() entries).
    void setPalette(const Palette& p);

    uint8_t* bits() { return buf_.data() + bitsOffset(); }
    const uint8_t* bits() const { return buf_.data() + bitsOffset(); }
    /// Row `y`, counted from the bottom.
    uint8_t* row(int y) { return bits() + stride_ * static_cast<size_t>(y); }
    const uint8_t* row(int y) const { return bits() + stride_ * static_cast<size_t>(y); }

    /// The whole packed buffer, as BMP files, the clipboard and copies see it.
    std::span<const uint8_t> bytes() const { return buf_; }
    std::span<uint8_t> bytes() { return buf_; }

    /// Typed views for inner loops (depth must match; an empty view otherwise).
    View8 view8();
    ConstView8 view8() const;
    View24 view24();
    ConstView24 view24() const;
    PlaneView plane();
    ConstPlaneView plane() const;

    bool operator==(const Dib& o) const { return buf_ == o.buf_; }

  private:
    friend Dib DibCreate(int, int, int);
    friend Dib DibFromMemory(std::span<const uint8_t>, int*);
    using Buffer = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;
    void Adopt(Buffer buf);

    Buffer buf_;
    int width_ = 0, height_ = 0, bits_ = 0, colors_ = 0;
    size_t stride_ = 0;
};

/// A zero-filled bitmap; 8 bits get a grey ramp, 1 bit black and white. Null when the size
/// or depth is not allowed (1 … 32767, depths 1, 8 and 24) or memory runs out.
Dib DibCreate(int width, int height, int bits);

/// Adopts a packed DIB from memory (a file read, a frame grab, the clipboard), checking its
/// header, table and size. Any header of 40 bytes or more is taken; the result always has a
/// 40-byte header, uncompressed rows and a full table. Null and `*error` set on failure.
Dib DibFromMemory(std::span<const uint8_t> packed, int* error = nullptr);

/// A byte-for-byte copy of a packed block.
std::vector<uint8_t> CopyGlobalBlock(std::span<const uint8_t> block);
inline Dib CopyDib(const Dib& d) {
    return d;
}

bool DibGetInfo(const Dib& dib, BitmapInfoHeader* out);
int DibBitsPerPixel(const Dib& dib, int* error = nullptr);
size_t DibSize(const Dib& dib);
/// Every colour-table entry has R = G = B (true for 1- and 8-bit tables only).
bool DibIsGray(const Dib& dib);
/// DibIsGray and 8 bits.
bool DibIsGray8(const Dib& dib);
/// 8 bits and not grey.
bool DibIsColor8(const Dib& dib);
int DibNumColors(const Dib& dib);
int DibPaletteSize(const Dib& dib);
int DibColorsUsed(const Dib& dib);

/// The pixel at (x, y): the index for 1 and 8 bits, 0x00RRGGBB for 24; negative on error.
int32_t DibGetPixel(const Dib& dib, int x, int y);
/// Sets (x, y); `value` may be a palette-index reference (0x01000000 + index). Negative on
/// error, 0 on success.
int32_t DibSetPixel(Dib& dib, int x, int y, uint32_t value);
/// The grey level at (x, y): the index of 8-bit grey images, otherwise the intensity of
/// the colour (30·R + 59·G + 11·B) / 100.
int32_t DibGetIntensity(const Dib& dib, int x, int y);
/// Colour-table entry `index`; false when it lies outside the table.
bool DibColorOfIndex(const Dib& dib, int index, Rgb* out);
/// Reads `count` pixels of row `y` as 32-bit values (as DibGetPixel gives them).
int DibReadRowLongs(const Dib& dib, uint32_t* out, int y, int count);

/// The colour table as a palette.
inline Palette DibCreatePalette(const Dib& dib) {
    return dib.palette();
}
/// Rewrites the colour table from a palette.
inline void DibSetPalette(Dib& dib, const Palette& p) {
    dib.setPalette(p);
}
/// Writes the palette's colours into the table (done on a copy before saving or editing).
inline int DibUseRgbColors(Dib& dib, const Palette& p) {
    dib.setPalette(p);
    return 0;
}
inline Palette DibLogPalette(const Dib& dib) {
    return dib.palette();
}

std::string DibErrorText(int code);

/// Row access. Read rows give one byte per pixel (three, B G R, for 24 bits; 0 or 1 for
/// planes); written rows become part of the bitmap at once. The accessor is a scoped object:
/// there is no close to forget.
class DibRows {
  public:
    /// `mode` is "r", "w", "rw", "R" or "W".
    DibRows(Dib& dib, const char* mode, int* error = nullptr);
    bool ok() const { return dib_ != nullptr; }
    bool ReadRow(int y, uint8_t* buffer, int* error = nullptr) const;
    bool WriteRow(int y, const uint8_t* buffer, int* error = nullptr);
    bool PutRowPixel(int x, int y, uint32_t value);

  private:
    Dib* dib_ = nullptr;
    bool read_ = false, write_ = false;
};

/// The same family on one-bit planes: rows as bytes 0 or 1.
class MaskRows {
  public:
    MaskRows(Dib& plane, const char* mode, int* error = nullptr);
    bool ok() const { return dib_ != nullptr; }
    bool ReadRow(int y, uint8_t* buffer) const;
    bool WriteRow(int y, const uint8_t* buffer);

  private:
    Dib* dib_ = nullptr;
    bool read_ = false, write_ = false;
};
int MaskGetPixel(const Dib& plane, int x, int y);
int MaskSetPixel(Dib& plane, int x, int y, int value);
/// Completes a new plane in place: a two-entry table, black then white. False on failure.
bool MaskPrepare(Dib& plane);

}  // namespace orvel
