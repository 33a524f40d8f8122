/*
 * Converts stored bitmaps for the screen: pixels are copied with the rows turned over, while a LUT
 * reaches indexed images only as their colour table, so FlippedCopy needs no colour work.
 */
#include "app/shell/display_image.h"

#include <cstring>

#include "core/image/zoom.h"

namespace orvel {

namespace {

QImage FlippedCopy(const Dib& dib, QImage::Format format) {
    QImage img(dib.width(), dib.height(), format);
    if (img.isNull()) return img;
    // The two row paddings may differ, so the shorter length bounds the copy and neither buffer is
    // overrun.
    const size_t rowBytes = std::min(static_cast<size_t>(img.bytesPerLine()), dib.stride());
    for (int y = 0; y < dib.height(); ++y)
        std::memcpy(img.scanLine(ScreenRow(dib.height(), y)), dib.row(y), rowBytes);
    return img;
}

QRgb ToQRgb(Rgb c) {
    return qRgb(c.r, c.g, c.b);
}

}  // namespace

QList<QRgb> LutColorTable(const Palette& lut, int entries) {
    QList<QRgb> table(entries);
    for (int i = 0; i < entries; ++i) table[i] = ToQRgb(lut[i]);
    return table;
}

QImage ToDisplayImage(const Dib& dib, const Palette& lut) {
    if (dib.null()) return {};
    switch (dib.bitCount()) {
        case 8: {
            QImage img = FlippedCopy(dib, QImage::Format_Indexed8);
            img.setColorTable(LutColorTable(lut));
            return img;
        }
        case 1: {
            QImage img = FlippedCopy(dib, QImage::Format_Mono);
            img.setColorTable(LutColorTable(lut, 2));
            return img;
        }
        case 24:
            return FlippedCopy(dib, QImage::Format_BGR888);
        default:
            return {};
    }
}

// For a height of 100, srcY 10 and srcH 20, the topmost row is 29, which becomes screen row 70;
// the rectangle covers rows 70 to 89.
QRect SourceRectOnScreen(const PaintRects& p, int imageHeight) {
    // The topmost source row is srcY + srcH - 1 counted from the bottom.
    return QRect(p.srcX, ScreenRow(imageHeight, p.srcY + p.srcH - 1), p.srcW, p.srcH);
}

}  // namespace orvel
