/*
 * Turns one top-down camera frame into a bitmap in memory: a 40-byte header, a 256-entry grey
 * table for 8-bit output, then bottom-up rows padded to 4 bytes. ConvertFrame first checks the
 * layout and byte count against MinBytesPerLine, then writes the header and converts pixel by
 * pixel with the helpers above it. No state is kept between calls.
 */
#include "v4l2_convert.h"

#include <algorithm>

namespace orvel::v4l2 {

namespace {

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint8_t Clamp(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// ITU-R BT.601 studio range, integer form.
void YuvToBgr(int y, int u, int v, uint8_t* bgr) {
    // Fixed point with 8 fraction bits, where adding 128 rounds. Black y = 16 gives 0 and white y
    // = 235 gives (298 * 219 + 128) >> 8 = 255; y = 255 would give 278, hence the clamp.
    const int c = 298 * (y - 16), d = u - 128, e = v - 128;
    bgr[2] = Clamp((c + 409 * e + 128) >> 8);
    bgr[1] = Clamp((c - 100 * d - 208 * e + 128) >> 8);
    bgr[0] = Clamp((c + 516 * d + 128) >> 8);
}

uint8_t Luma(int r, int g, int b) {
    // The weights add up to 256, so white stays (255 * 256 + 128) >> 8 = 255 and no clamp is
    // needed.
    return static_cast<uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
}

}  // namespace

size_t MinBytesPerLine(PixelFormat format, int width) {
    const size_t w = static_cast<size_t>(std::max(width, 0));
    switch (format) {
        case PixelFormat::Grey:
            return w;
        case PixelFormat::Yuyv:
            // Two pixels share 4 bytes, so an odd width is rounded up to a whole pair: width 5
            // takes 12 bytes.
            return ((w + 1) / 2) * 4;
        case PixelFormat::Rgb24:
        case PixelFormat::Bgr24:
            return w * 3;
    }
    return 0;
}

bool ConvertFrame(const FrameLayout& layout, const uint8_t* data, size_t size, bool colour,
                  std::vector<uint8_t>& out) {
    // Emptied before the checks, so a refused frame never leaves the previous bitmap behind.
    out.clear();
    const int w = layout.width, h = layout.height;
    if (!data || w < 1 || h < 1 || w > 32767 || h > 32767) return false;
    const size_t minLine = MinBytesPerLine(layout.format, w);
    const size_t line = layout.bytesPerLine ? layout.bytesPerLine : minLine;
    // A stated row length shorter than the pixels would make neighbouring rows overlap.
    if (line < minLine) return false;
    // The last row needs only its own pixels, not the padding after it.
    if (size < line * static_cast<size_t>(h - 1) + minLine) return false;

    const int bits = colour ? 24 : 8;
    // Rounds the row up to 4 bytes: 5 pixels take 16 bytes in colour (15 used) and 8 in grey (5
    // used).
    const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    const size_t colors = colour ? 0 : 256;
    // Pixels start at 40 in colour and at 40 + 4 * 256 = 1064 in grey.
    const size_t offset = 40 + 4 * colors;
    // Zero filling also sets the header fields not written below, the fourth byte of each table
    // entry and the row padding.
    out.assign(offset + stride * static_cast<size_t>(h), 0);
    uint8_t* p = out.data();
    Put32(p, 40);
    Put32(p + 4, static_cast<uint32_t>(w));
    Put32(p + 8, static_cast<uint32_t>(h));
    p[12] = 1;
    p[14] = static_cast<uint8_t>(bits);
    Put32(p + 20, static_cast<uint32_t>(stride * static_cast<size_t>(h)));
    for (size_t i = 0; i < colors; ++i)
        p[40 + 4 * i] = p[41 + 4 * i] = p[42 + 4 * i] = static_cast<uint8_t>(i);

    for (int y = 0; y < h; ++y) {
        // Camera rows come top-down; bitmap rows are counted from the bottom.
        const uint8_t* src = data + line * static_cast<size_t>(h - 1 - y);
        uint8_t* dst = p + offset + stride * static_cast<size_t>(y);
        for (int x = 0; x < w; ++x) {
            switch (layout.format) {
                case PixelFormat::Grey:
                    if (colour)
                        dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
                    else
                        dst[x] = src[x];
                    break;
                case PixelFormat::Yuyv: {
                    // The bytes run Y0, U, Y1, V. Pixel 5 uses the pair at byte 8 and its own luma
                    // at byte 10, sharing U and V with pixel 4.
                    const uint8_t* pair = src + 4 * (x / 2);
                    const int yy = pair[(x & 1) ? 2 : 0];
                    // The grey branch equals YuvToBgr with neutral chroma, so both modes give the
                    // same brightness scale.
                    if (colour)
                        YuvToBgr(yy, pair[1], pair[3], dst + 3 * x);
                    else
                        dst[x] = Clamp((298 * (yy - 16) + 128) >> 8);
                    break;
                }
                case PixelFormat::Rgb24:
                case PixelFormat::Bgr24: {
                    const uint8_t* px = src + 3 * x;
                    const bool rgb = layout.format == PixelFormat::Rgb24;
                    const int r = rgb ? px[0] : px[2], g = px[1], b = rgb ? px[2] : px[0];
                    if (colour) {
                        dst[3 * x] = static_cast<uint8_t>(b);
                        dst[3 * x + 1] = static_cast<uint8_t>(g);
                        dst[3 * x + 2] = static_cast<uint8_t>(r);
                    } else {
                        dst[x] = Luma(r, g, b);
                    }
                    break;
                }
            }
        }
    }
    return true;
}

}  // namespace orvel::v4l2
