/*
 * Builds, imports and reads bitmaps kept as one packed block: info header, colour table, then
 * pixel rows. DibCreate lays out a new block and Adopt caches its geometry, which the pixel,
 * palette and view functions then rely on. DibFromMemory checks a foreign block completely before
 * copying it into a block made by DibCreate. DibRows and MaskRows read and write whole rows of a
 * bitmap they do not own, in the directions chosen when they are constructed. Failures come back
 * as kDib codes, false or a null bitmap.
 */
#include "core/image/dib.h"

#include <cstring>
#include <new>

#include "core/base/bytes.h"

namespace orvel {

int ColorsForDepth(int bits) {
    switch (bits) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        // 24-bit pixels carry their own colour, so there is no table. Depth 4 has a count above,
        // yet DepthAllowed refuses to create or import it.
        default:
            return 0;
    }
}

namespace {

bool DepthAllowed(int bits) {
    return bits == 1 || bits == 8 || bits == 24;
}

// Fills bytes 0 to 39, so p must have room for the whole header.
void WriteHeader(uint8_t* p, const BitmapInfoHeader& h) {
    PutLe32(p + 0, h.biSize);
    PutLe32(p + 4, static_cast<uint32_t>(h.biWidth));
    PutLe32(p + 8, static_cast<uint32_t>(h.biHeight));
    PutLe16(p + 12, h.biPlanes);
    PutLe16(p + 14, h.biBitCount);
    PutLe32(p + 16, h.biCompression);
    PutLe32(p + 20, h.biSizeImage);
    PutLe32(p + 24, static_cast<uint32_t>(h.biXPelsPerMeter));
    PutLe32(p + 28, static_cast<uint32_t>(h.biYPelsPerMeter));
    PutLe32(p + 32, h.biClrUsed);
    PutLe32(p + 36, h.biClrImportant);
}

}  // namespace

void Dib::Adopt(Buffer buf) {
    buf_ = std::move(buf);
    // Read after the move because header() takes its fields from buf_. The cached values are not
    // refreshed when header bytes are changed later, so width, height and depth must not be
    // patched in place.
    const BitmapInfoHeader h = header();
    width_ = h.biWidth;
    height_ = h.biHeight;
    bits_ = h.biBitCount;
    colors_ = ColorsForDepth(bits_);
    stride_ = DibStride(width_, bits_);
}

BitmapInfoHeader Dib::header() const {
    BitmapInfoHeader h;
    // A block too short for a header gives the default header instead of reading past its end.
    if (buf_.size() < kInfoHeaderSize) return h;
    const uint8_t* p = buf_.data();
    h.biSize = GetLe32(p + 0);
    h.biWidth = static_cast<int32_t>(GetLe32(p + 4));
    h.biHeight = static_cast<int32_t>(GetLe32(p + 8));
    h.biPlanes = GetLe16(p + 12);
    h.biBitCount = GetLe16(p + 14);
    h.biCompression = GetLe32(p + 16);
    h.biSizeImage = GetLe32(p + 20);
    h.biXPelsPerMeter = static_cast<int32_t>(GetLe32(p + 24));
    h.biYPelsPerMeter = static_cast<int32_t>(GetLe32(p + 28));
    h.biClrUsed = GetLe32(p + 32);
    h.biClrImportant = GetLe32(p + 36);
    return h;
}

Rgb Dib::color(int index) const {
    if (index < 0 || index >= colors_) return {};
    // Entries are four bytes in the order blue, green, red, zero; entry 2 starts 8 bytes after the
    // header.
    const uint8_t* q = buf_.data() + kInfoHeaderSize + 4 * static_cast<size_t>(index);
    return {q[2], q[1], q[0]};
}

void Dib::setColor(int index, Rgb c) {
    if (index < 0 || index >= colors_) return;
    uint8_t* q = buf_.data() + kInfoHeaderSize + 4 * static_cast<size_t>(index);
    q[0] = c.b;
    q[1] = c.g;
    q[2] = c.r;
    q[3] = 0;
}

// Entries beyond the bitmap's own colours keep the Palette defaults, so a 24-bit bitmap gives an
// untouched palette.
Palette Dib::palette() const {
    Palette p;
    for (int i = 0; i < colors_; ++i) p[i] = color(i);
    return p;
}

void Dib::setPalette(const Palette& p) {
    for (int i = 0; i < colors_; ++i) setColor(i, p[i]);
}

View8 Dib::view8() {
    // Another depth gives an empty view, so pixels are never read at the wrong size. A view points
    // into this bitmap's buffer and must not outlive it.
    if (bits_ != 8 || null()) return {};
    return {bits(), width_, height_, static_cast<ptrdiff_t>(stride_)};
}
ConstView8 Dib::view8() const {
    if (bits_ != 8 || null()) return {};
    return {bits(), width_, height_, static_cast<ptrdiff_t>(stride_)};
}
View24 Dib::view24() {
    if (bits_ != 24 || null()) return {};
    // The stride counts bytes, not Bgr elements, because rows may end in padding.
    return {reinterpret_cast<Bgr*>(bits()), width_, height_, static_cast<ptrdiff_t>(stride_)};
}
ConstView24 Dib::view24() const {
    if (bits_ != 24 || null()) return {};
    return {reinterpret_cast<const Bgr*>(bits()), width_, height_, static_cast<ptrdiff_t>(stride_)};
}
PlaneView Dib::plane() {
    if (bits_ != 1 || null()) return {};
    return {bits(), width_, height_, static_cast<ptrdiff_t>(stride_)};
}
ConstPlaneView Dib::plane() const {
    if (bits_ != 1 || null()) return {};
    return {bits(), width_, height_, static_cast<ptrdiff_t>(stride_)};
}

Dib DibCreate(int width, int height, int bits) {
    // Checked before any size is computed. At the limit of 32767 a side, a 24-bit image takes
    // about 3.2 thousand million bytes, which still fits the 32-bit biSizeImage.
    if (!DepthAllowed(bits) || width < 1 || height < 1 || width > kMaxImageSide ||
        height > kMaxImageSide)
        return {};
    const int colors = ColorsForDepth(bits);
    const size_t image = DibStride(width, bits) * static_cast<size_t>(height);
    Dib::Buffer buf;
    try {
        buf.resize(kInfoHeaderSize + 4 * static_cast<size_t>(colors) + image);
    } catch (const std::bad_alloc&) {
        // Running out of memory gives a null bitmap, which callers have to test for.
        return {};
    }
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = static_cast<uint16_t>(bits);
    h.biSizeImage = static_cast<uint32_t>(image);
    h.biClrUsed = static_cast<uint32_t>(colors);
    WriteHeader(buf.data(), h);
    Dib d;
    d.Adopt(std::move(buf));
    // The colours can be set only now, since setColor ignores every index until Adopt has filled
    // in colors_.
    if (bits == 8) d.setPalette(Palette::Gray());
    if (bits == 1) {
        d.setColor(0, {0, 0, 0});
        d.setColor(1, {255, 255, 255});
    }
    return d;
}

Dib DibFromMemory(std::span<const uint8_t> packed, int* error) {
    auto fail = [&](int code) {
        if (error) *error = code;
        return Dib();
    };
    if (packed.size() < kInfoHeaderSize) return fail(kDibCorrupted);
    const uint8_t* p = packed.data();
    const uint32_t hsize = GetLe32(p);
    // A longer header is accepted; its extra bytes are skipped because the colour table is looked
    // for at hsize.
    if (hsize < kInfoHeaderSize || hsize > packed.size()) return fail(kDibCorrupted);
    const auto width = static_cast<int32_t>(GetLe32(p + 4));
    const auto height = static_cast<int32_t>(GetLe32(p + 8));
    const int bits = GetLe16(p + 14);
    const uint32_t compression = GetLe32(p + 16);
    uint32_t used = GetLe32(p + 32);
    if (!DepthAllowed(bits)) return fail(kDibBadDepth);
    if (compression != 0) return fail(kDibBadDepth);
    const bool topDown = height < 0;
    // Widened before the sign is changed, as the most negative 32-bit height has no positive
    // counterpart.
    const int64_t h = topDown ? -static_cast<int64_t>(height) : height;
    if (width < 1 || width > kMaxImageSide || h < 1 || h > kMaxImageSide) return fail(kDibBadSize);
    const int colors = ColorsForDepth(bits);
    // Zero stands for a full table: 256 entries for an 8-bit image.
    if (used == 0 || bits == 24) used = static_cast<uint32_t>(colors);
    if (used > static_cast<uint32_t>(colors)) return fail(kDibCorrupted);
    const size_t stride = DibStride(width, bits);
    // An 8-bit image of 10 by 5 pixels with 16 colours and a 40-byte header needs 40 + 64 + 5 * 12
    // = 164 bytes, its rows being padded to 12. The reads below depend on this size test.
    const size_t need = hsize + 4 * static_cast<size_t>(used) + stride * static_cast<size_t>(h);
    if (packed.size() < need) return fail(kDibCorrupted);
    Dib d = DibCreate(width, static_cast<int>(h), bits);
    if (d.null()) return fail(kDibNoMemory);
    const uint8_t* table = p + hsize;
    // Entries the source does not supply become black instead of keeping the gray ramp from
    // DibCreate: with 16 stored colours, 16 to 255 are black.
    for (int i = 0; i < colors; ++i) {
        if (static_cast<uint32_t>(i) < used)
            d.setColor(i, {table[4 * i + 2], table[4 * i + 1], table[4 * i]});
        else
            d.setColor(i, {0, 0, 0});
    }
    const uint8_t* rows = table + 4 * static_cast<size_t>(used);
    for (int64_t y = 0; y < h; ++y) {
        // Rows are stored bottom row first. For a top-down source of 3 rows, row 0 therefore comes
        // from source row 2.
        const int64_t src = topDown ? h - 1 - y : y;
        std::memcpy(d.row(static_cast<int>(y)), rows + stride * static_cast<size_t>(src), stride);
    }
    // Reproduce the source's resolution fields; the rest of the header is our own.
    PutLe32(d.bytes().data() + 24, GetLe32(p + 24));
    PutLe32(d.bytes().data() + 28, GetLe32(p + 28));
    if (error) *error = kDibOk;
    return d;
}

std::vector<uint8_t> CopyGlobalBlock(std::span<const uint8_t> block) {
    return {block.begin(), block.end()};
}

bool DibGetInfo(const Dib& dib, BitmapInfoHeader* out) {
    if (dib.null()) return false;
    if (out) *out = dib.header();
    return true;
}

int DibBitsPerPixel(const Dib& dib, int* error) {
    if (dib.null()) {
        if (error) *error = kDibBadHandle;
        return 0;
    }
    if (error) *error = 0;
    return dib.bitCount();
}

// The whole packed block with header and colour table, not just the pixels.
size_t DibSize(const Dib& dib) {
    return dib.bytes().size();
}

bool DibIsGray(const Dib& dib) {
    if (dib.null() || dib.numColors() == 0) return false;
    // Looks at the full table, including colours no pixel uses, so one coloured entry makes the
    // answer false. The entries need not be in order of brightness.
    for (int i = 0; i < dib.numColors(); ++i) {
        const Rgb c = dib.color(i);
        if (c.r != c.g || c.g != c.b) return false;
    }
    return true;
}

bool DibIsGray8(const Dib& dib) {
    return !dib.null() && dib.bitCount() == 8 && DibIsGray(dib);
}
bool DibIsColor8(const Dib& dib) {
    return !dib.null() && dib.bitCount() == 8 && !DibIsGray(dib);
}
int DibNumColors(const Dib& dib) {
    return dib.numColors();
}
int DibPaletteSize(const Dib& dib) {
    return 4 * dib.numColors();
}
int DibColorsUsed(const Dib& dib) {
    return dib.numColors();
}

// Pixel values are never negative, at most 0xFFFFFF, which lets DibGetIntensity recognise an error
// code by its sign.
int32_t DibGetPixel(const Dib& dib, int x, int y) {
    if (dib.null()) return kDibBadHandle;
    if (x < 0 || y < 0 || x >= dib.width() || y >= dib.height()) return kDibOutOfRange;
    const uint8_t* r = dib.row(y);
    switch (dib.bitCount()) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
            return (r[x >> 3] >> (7 - (x & 7))) & 1;
        case 8:
            return r[x];
        case 24: {
            const uint8_t* q = r + 3 * static_cast<size_t>(x);
            // Stored blue first, returned with red on top: red 1, green 2, blue 3 gives 0x010203.
            return (q[2] << 16) | (q[1] << 8) | q[0];
        }
        default:
            return kDibBadDepth;
    }
}

int32_t DibSetPixel(Dib& dib, int x, int y, uint32_t value) {
    if (dib.null()) return kDibBadHandle;
    if (x < 0 || y < 0 || x >= dib.width() || y >= dib.height()) return kDibOutOfRange;
    // A value whose top byte marks it as a palette index keeps its low 16 bits; the depth cases
    // below then cut it to the pixel size.
    if ((value & 0xFF000000u) == kPaletteIndexFlag) value &= 0xFFFFu;
    uint8_t* r = dib.row(y);
    switch (dib.bitCount()) {
        case 1: {
            const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
            // Just the lowest bit counts, so a value of 2 clears the pixel. For x = 10 the mask is
            // 0x20 in byte 1, and the other seven pixels of that byte stay as they are.
            r[x >> 3] = (value & 1) ? (r[x >> 3] | mask) : (r[x >> 3] & ~mask);
            return 0;
        }
        case 8:
            r[x] = static_cast<uint8_t>(value);
            return 0;
        case 24: {
            uint8_t* q = r + 3 * static_cast<size_t>(x);
            q[0] = static_cast<uint8_t>(value);
            q[1] = static_cast<uint8_t>(value >> 8);
            q[2] = static_cast<uint8_t>(value >> 16);
            return 0;
        }
        default:
            return kDibBadDepth;
    }
}

int32_t DibGetIntensity(const Dib& dib, int x, int y) {
    const int32_t v = DibGetPixel(dib, x, y);
    // Passes the error code on before it can be taken for a colour or a table index.
    if (v < 0) return v;
    Rgb c;
    if (dib.bitCount() == 24) {
        c = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    } else {
        // An 8-bit image with a gray table gives the stored value without a table lookup; 1-bit
        // and colour images go through their table.
        if (DibIsGray8(dib)) return v;
        c = dib.color(v);
    }
    // The weights add up to 100, so white stays 255; pure red gives 7650 / 100 = 76.
    return (30 * c.r + 59 * c.g + 11 * c.b) / 100;
}

bool DibColorOfIndex(const Dib& dib, int index, Rgb* out) {
    if (dib.null() || index < 0 || index >= dib.numColors()) return false;
    if (out) *out = dib.color(index);
    return true;
}

int DibReadRowLongs(const Dib& dib, uint32_t* out, int y, int count) {
    if (dib.null()) return kDibBadHandle;
    // With row and count checked here, DibGetPixel cannot report a position outside the bitmap in
    // the loop, whose cast would hide a negative code. out needs room for count values; a count of
    // 0 writes nothing and returns 0.
    if (y < 0 || y >= dib.height() || count < 0 || count > dib.width()) return kDibOutOfRange;
    for (int x = 0; x < count; ++x) out[x] = static_cast<uint32_t>(DibGetPixel(dib, x, y));
    return count;
}

std::string DibErrorText(int code) {
    switch (code) {
        case kDibOk:
            return "No error";
        case kDibNoMemory:
            return "Not enough memory for the bitmap";
        case kDibBadHandle:
            return "Bad DIB handle";
        case kDibCorrupted:
            return "DIB has been corrupted";
        case kDibOutOfRange:
            return "Pixel or row outside the bitmap";
        case kDibBadDepth:
            return "Unsupported bit depth or compression";
        case kDibBadSize:
            return "Width and height must lie between 1 and 32767 pixels";
        case kDibBadMode:
            return "Row accessor not opened for this direction";
        default:
            return "Unknown bitmap error " + std::to_string(code);
    }
}

DibRows::DibRows(Dib& dib, const char* mode, int* error) {
    const std::string m = mode ? mode : "";
    if (dib.null() || (m != "r" && m != "w" && m != "rw" && m != "R" && m != "W")) {
        // dib_ is not set on this path, so later row calls fail instead of touching a bitmap. A
        // null mode is refused like an unknown one.
        if (error) *error = dib.null() ? kDibBadHandle : kDibBadMode;
        return;
    }
    // Keeps a pointer, so the bitmap must outlive the accessor.
    dib_ = &dib;
    read_ = m.find_first_of("rR") != std::string::npos;
    write_ = m.find_first_of("wW") != std::string::npos;
    if (error) *error = 0;
}

// The caller supplies the buffer: one byte per pixel for 1-bit and 8-bit images, three in blue,
// green, red order for 24-bit ones. A 24-bit row of 10 pixels needs 30 bytes; row padding is not
// copied.
bool DibRows::ReadRow(int y, uint8_t* buffer, int* error) const {
    auto fail = [&](int code) {
        if (error) *error = code;
        return false;
    };
    if (!dib_) return fail(kDibBadHandle);
    if (!read_) return fail(kDibBadMode);
    if (y < 0 || y >= dib_->height()) return fail(kDibOutOfRange);
    const uint8_t* r = dib_->row(y);
    const int w = dib_->width();
    switch (dib_->bitCount()) {
        case 1:
            for (int x = 0; x < w; ++x) buffer[x] = (r[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case 8:
            std::memcpy(buffer, r, static_cast<size_t>(w));
            break;
        case 24:
            std::memcpy(buffer, r, 3 * static_cast<size_t>(w));
            break;
        default:
            return fail(kDibBadDepth);
    }
    if (error) *error = 0;
    return true;
}

bool DibRows::WriteRow(int y, const uint8_t* buffer, int* error) {
    auto fail = [&](int code) {
        if (error) *error = code;
        return false;
    };
    if (!dib_) return fail(kDibBadHandle);
    if (!write_) return fail(kDibBadMode);
    if (y < 0 || y >= dib_->height()) return fail(kDibOutOfRange);
    uint8_t* r = dib_->row(y);
    const int w = dib_->width();
    switch (dib_->bitCount()) {
        case 1:
            for (int x = 0; x < w; ++x) {
                const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
                // Any non-zero byte sets the pixel, unlike DibSetPixel, which looks at the lowest
                // bit. Bits past the width are left alone.
                r[x >> 3] = buffer[x] ? (r[x >> 3] | mask) : (r[x >> 3] & ~mask);
            }
            break;
        case 8:
            std::memcpy(r, buffer, static_cast<size_t>(w));
            break;
        case 24:
            std::memcpy(r, buffer, 3 * static_cast<size_t>(w));
            break;
        default:
            return fail(kDibBadDepth);
    }
    if (error) *error = 0;
    return true;
}

bool DibRows::PutRowPixel(int x, int y, uint32_t value) {
    // Needs an accessor opened for writing; DibSetPixel does the range check and takes 24-bit
    // values with red on top.
    return dib_ && write_ && DibSetPixel(*dib_, x, y, value) == 0;
}

MaskRows::MaskRows(Dib& plane, const char* mode, int* error) {
    const std::string m = mode ? mode : "";
    if (plane.null() || plane.bitCount() != 1 ||
        (m != "r" && m != "w" && m != "rw" && m != "R" && m != "W")) {
        if (error) *error = plane.null() ? kDibBadHandle : kDibBadDepth;
        return;
    }
    dib_ = &plane;
    read_ = m.find_first_of("rR") != std::string::npos;
    write_ = m.find_first_of("wW") != std::string::npos;
    if (error) *error = 0;
}

// Unpacks the plane to one byte per pixel, 0 or 1, so buffer needs width() bytes. Failures give no
// code, just false with the buffer untouched.
bool MaskRows::ReadRow(int y, uint8_t* buffer) const {
    if (!dib_ || !read_ || y < 0 || y >= dib_->height()) return false;
    const uint8_t* r = dib_->row(y);
    for (int x = 0; x < dib_->width(); ++x) buffer[x] = (r[x >> 3] >> (7 - (x & 7))) & 1;
    return true;
}

// Packs bytes back into bits, with any non-zero byte as 1, so a row from ReadRow can be written
// back unchanged.
bool MaskRows::WriteRow(int y, const uint8_t* buffer) {
    if (!dib_ || !write_ || y < 0 || y >= dib_->height()) return false;
    uint8_t* r = dib_->row(y);
    for (int x = 0; x < dib_->width(); ++x) {
        const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
        r[x >> 3] = buffer[x] ? (r[x >> 3] | mask) : (r[x >> 3] & ~mask);
    }
    return true;
}

int MaskGetPixel(const Dib& plane, int x, int y) {
    if (plane.bitCount() != 1) return kDibBadDepth;
    return DibGetPixel(plane, x, y);
}

int MaskSetPixel(Dib& plane, int x, int y, int value) {
    if (plane.bitCount() != 1) return kDibBadDepth;
    // Reduced to 1 or 0 first, because DibSetPixel tests the lowest bit and would clear the pixel
    // for a value such as 2.
    return DibSetPixel(plane, x, y, value ? 1u : 0u);
}

// Replaces the two table colours and leaves the pixel bits alone, so an imported plane with other
// colours then shows 0 as black and 1 as white.
bool MaskPrepare(Dib& plane) {
    if (plane.null() || plane.bitCount() != 1) return false;
    plane.setColor(0, {0, 0, 0});
    plane.setColor(1, {255, 255, 255});
    return true;
}

}  // namespace orvel
