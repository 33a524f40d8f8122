#pragma once
// Camera frames as the driver hands them to the host: packed bitmaps, 8-bit grey with a grey
// table or 24-bit B, G, R, rows bottom-up and padded to 4 bytes. Cameras deliver top-down
// rows in their own pixel format; these turn one such frame into a bitmap.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvel::v4l2 {

/// Pixel formats the driver takes (V4L2 four-character codes).
enum class PixelFormat { Grey, Yuyv, Rgb24, Bgr24 };

struct FrameLayout {
    PixelFormat format = PixelFormat::Grey;
    int width = 0;
    int height = 0;
    size_t bytesPerLine = 0;  ///< 0: the tight row length of the format
};

/// Bytes one source row takes at the least.
size_t MinBytesPerLine(PixelFormat format, int width);

/// Converts `size` bytes of a top-down camera frame into a packed bitmap in `out`, grey
/// (`colour` false, luma for colour formats) or colour. False, with `out` empty, when the
/// layout is unusable or the bytes are fewer than it needs.
bool ConvertFrame(const FrameLayout& layout, const uint8_t* data, size_t size, bool colour,
                  std::vector<uint8_t>& out);

}  // namespace orvel::v4l2
