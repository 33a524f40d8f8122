#pragma once
// The one place where bottom-up bitmap rows become Qt's top-down rows.

#include <QImage>

#include "core/image/dib.h"
#include "core/image/palette.h"

namespace orvel {

/// A top-down QImage of `dib` sharing no memory with it: 8-bit images become Indexed8 with
/// `lut` as the colour table (so a LUT change is a new colour table, not new pixels), 1-bit
/// bitmaps Mono with the first two LUT entries, 24-bit images BGR888 in their own colours.
/// A null image for a null or unsupported bitmap.
QImage ToDisplayImage(const Dib& dib, const Palette& lut);

/// The colour table of an indexed display image for `lut`.
QList<QRgb> LutColorTable(const Palette& lut, int entries = 256);

/// Image row `y` (counted from the bottom) as a QImage scan line index.
inline int ScreenRow(int imageHeight, int y) {
    return imageHeight - 1 - y;
}

}  // namespace orvel

namespace orvel {
struct PaintRects;
/// The source rectangle of a paint (rows counted from the bottom) in the display image's
/// top-down rows.
QRect SourceRectOnScreen(const PaintRects& p, int imageHeight);
}  // namespace orvel
