/*
 * Converts between client points and image pixels, and builds the paint layout, scrolling, cursor
 * outline and window title on that. Client points gain the scroll position, are divided by the
 * zoom and have their row flipped, because image rows count from the bottom; the way back reverses
 * these steps. Above zoom 1 most results are snapped to whole zoomed pixels. Nothing is kept
 * between calls: each function works from the view or values passed in.
 */
#include "core/image/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include "core/base/msg.h"

namespace orvel {

namespace {

// Zoomed-image position to image pixel, rounding toward minus infinity. The zoom is a power
// of two, so the quotient is exact and floor never misrounds.
int FloorDiv(int v, double zoom) {
    if (!(zoom > 0)) return 0;  // no view yet: never divide by zero
    // The cast alone would cut toward zero and put points just left of the image in column 0: at
    // zoom 2, −1 gives −0.5 and must become −1.
    return static_cast<int>(std::floor(v / zoom));
}

int Cut(double v) {
    return static_cast<int>(v);
}  // toward zero

// The remainder of a negative number is negative in C++, so it is shifted into 0 … z − 1 first: −3
// with z 4 leaves 1 and snaps to −4. Below 2 there is no grid and v is returned as it is.
int SnapDown(int v, int z) {
    return z >= 2 ? v - (((v % z) + z) % z) : v;
}
// A value already on the grid stays: with z 4, 8 gives 8 and 5 gives 8.
int SnapUp(int v, int z) {
    return z >= 2 ? SnapDown(v + z - 1, z) : v;
}

}  // namespace

// At zoom 0.5 this gives 1, at 0.25 it gives 0, so callers must not divide by it unchecked.
int IntegerZoom(double zoom) {
    return Cut(zoom + 0.5);
}

// The lower limit of 1 keeps the division in ScrollPosition valid at zooms below 1.
int ScrollUnit(double zoom) {
    return std::max(1, Cut(zoom));
}

// The pixel is stored even when it lies outside the image; only the result tells. With 100 rows
// and no scroll, client y 0 maps to row 99.
bool ClientToImage(const ZoomView& v, IntPoint c, IntPoint* image) {
    IntPoint p{FloorDiv(c.x + v.scrollX, v.zoom),
               v.imageHeight - FloorDiv(c.y + v.scrollY, v.zoom) - 1};
    if (image) *image = p;
    return p.x >= 0 && p.y >= 0 && p.x < v.imageWidth && p.y < v.imageHeight;
}

bool ClientToImageTopDown(const ZoomView& v, IntPoint c, IntPoint* image) {
    IntPoint p{FloorDiv(c.x + v.scrollX, v.zoom), FloorDiv(c.y + v.scrollY, v.zoom)};
    if (image) *image = p;
    return p.x >= 0 && p.y >= 0 && p.x < v.imageWidth && p.y < v.imageHeight;
}

bool ImageToClient(const ZoomView& v, IntPoint p, IntPoint* client) {
    // Row counted from the top, then scaled: the exact inverse of ClientToImage at every zoom.
    const int fromTop = v.imageHeight - 1 - p.y;
    IntPoint c{static_cast<int>(std::floor(p.x * v.zoom)) - v.scrollX,
               static_cast<int>(std::floor(fromTop * v.zoom)) - v.scrollY};
    if (client) *client = c;
    return c.x >= 0 && c.y >= 0 && c.x < v.clientWidth && c.y < v.clientHeight;
}

ImageRect ClientRectToImage(const ZoomView& v, IntRect r) {
    IntPoint a, b;
    ClientToImage(v, {r.left, r.top}, &a);
    // The client edges are exclusive, so the last point inside is mapped to give an inclusive
    // pixel.
    ClientToImage(v, {r.right - 1, r.bottom - 1}, &b);
    return {a.x, a.y, b.x, b.y};
}

IntRect ImageRectToClient(const ZoomView& v, ImageRect r) {
    IntPoint a, b;
    ImageToClient(v, {r.left, r.top}, &a);
    // One column right and one row down is where the next pixel starts, which is the exclusive
    // edge. In a 100-row image at zoom 2 without scroll, the single pixel (0, 99) gives the
    // rectangle 0, 0, 2, 2.
    ImageToClient(v, {r.right + 1, r.bottom - 1}, &b);
    return {a.x, a.y, b.x, b.y};
}

bool SnapPointToPixel(const ZoomView& v, IntPoint* c) {
    if (v.zoom < 2.0 || !c) return false;
    IntPoint p;
    ClientToImage(v, *c, &p);
    ImageToClient(v, p, c);
    return true;
}

int GetPaintRects(const ZoomView& v, const IntRect* paint, PaintRects* out) {
    *out = {};
    const double f = v.zoom;
    if (f <= 0) return 0;
    const int z = IntegerZoom(f);
    IntRect r = paint ? *paint : IntRect{0, 0, v.clientWidth, v.clientHeight};
    // Widened to whole zoomed pixels so that no source pixel is painted in part: at zoom 4, the
    // span 5 … 10 becomes 4 … 12.
    r = {SnapDown(r.left, z), SnapDown(r.top, z), SnapUp(r.right, z), SnapUp(r.bottom, z)};

    PaintRects p;
    p.dstX = r.left;
    p.dstY = r.top;
    p.dstW = r.width();
    p.dstH = r.height();
    const double zoomedW = v.imageWidth * f, zoomedH = v.imageHeight * f;
    // A zoomed image that ends in part of a client pixel still shows in that pixel, so a
    // 1-pixel image stays visible at 1/16.
    if (r.left + p.dstW + v.scrollX > zoomedW)
        p.dstW = static_cast<int>(std::ceil(zoomedW - r.left - v.scrollX));
    if (r.top + p.dstH + v.scrollY > zoomedH)
        p.dstH = static_cast<int>(std::ceil(zoomedH - r.top - v.scrollY));
    if (p.dstW <= 0 || p.dstH <= 0) return 0;

    p.srcX = static_cast<int>(std::lround((r.left + v.scrollX) / f));
    // The source row counts from the bottom, so it comes from the distance between the lower edges
    // of the paint and the zoomed image. With 100 rows at zoom 2 and the top 50 client rows
    // painted, (200 − 50) / 2 gives row 75, and 25 rows follow.
    p.srcY = static_cast<int>(std::lround((zoomedH - (p.dstH + r.top) - v.scrollY) / f));
    // Below 1 the zoomed image may end in part of a client row (1944 rows at 1/16 are 121.5
    // rows); that partial row reaches past the image's top row, where nothing is to be read.
    if (f < 1) {
        p.srcX = std::max(p.srcX, 0);
        p.srcY = std::max(p.srcY, 0);
    }
    if (p.srcX < 0 || p.srcY < 0) return msg::BadBltParameters;
    // Rounding could reach one pixel too far, so the size is limited to what remains of the image.
    p.srcW = std::min(static_cast<int>(std::lround(p.dstW / f)), v.imageWidth - p.srcX);
    p.srcH = std::min(static_cast<int>(std::lround(p.dstH / f)), v.imageHeight - p.srcY);
    if (p.srcW <= 0 || p.srcH <= 0) return 0;
    *out = p;
    return 0;
}

double ZoomStep(double zoom, bool in) {
    return std::clamp(in ? zoom * 2.0 : zoom * 0.5, kMinZoom, kMaxZoom);
}

ScrollRanges ComputeScrollRanges(const ZoomView& v, int vBarWidth, int hBarHeight) {
    const double f = v.zoom;
    int wNoBars = v.clientWidth, hNoBars = v.clientHeight;
    int wBars = wNoBars - vBarWidth, hBars = hNoBars - hBarHeight;
    // When enlarged, only whole zoomed pixels count as visible, so a partly visible last one still
    // needs scrolling.
    if (f > 1.1) {
        const int z = IntegerZoom(f);
        wNoBars = SnapDown(wNoBars, z);
        hNoBars = SnapDown(hNoBars, z);
        wBars = SnapDown(wBars, z);
        hBars = SnapDown(hBars, z);
    }
    const int zoomedW = Cut(v.imageWidth * f), zoomedH = Cut(v.imageHeight * f);
    int vExcess = zoomedH - hNoBars;
    int hExcess = zoomedW - wNoBars;
    // A shown bar takes room from the other direction.
    if (vExcess > 0) hExcess = zoomedW - wBars;
    // Showing one bar can make the other necessary. A 100 × 100 image at zoom 1 in a 100 × 90
    // client with bars of 10 is 10 too tall; the vertical bar then leaves it 10 too wide, and the
    // horizontal one raises the vertical range to 20.
    if (hExcess > 0) vExcess = zoomedH - hBars;
    if (vExcess > 0 && hExcess <= 0) hExcess = zoomedW - wBars;
    return {std::max(0, hExcess), std::max(0, vExcess)};
}

int ScrollPosition(ScrollAction action, int pos, int maxPos, int clientExtent, double zoom,
                   int thumb) {
    const int unit = ScrollUnit(zoom);
    int step = 0;
    switch (action) {
        case ScrollAction::LineUp:
            step = -unit;
            break;
        case ScrollAction::LineDown:
            step = unit;
            break;
        case ScrollAction::PageUp:
            step = -(clientExtent / 2) + 1;
            break;
        case ScrollAction::PageDown:
            step = clientExtent / 2 + 1;
            break;
        case ScrollAction::Thumb:
            step = thumb - pos;
            break;
    }
    // Keeps a position that lies on the zoom grid on it: with unit 4, dragging from 8 to 15 is a
    // step of 7, cut to 4, and gives 12.
    step = (step / unit) * unit;  // toward zero
    return std::clamp(pos + step, 0, std::max(0, maxPos));
}

IntPoint CentreScroll(const ZoomView& v, IntPoint centre) {
    // With the scroll at zero, ImageToClient returns the place in the zoomed image itself, from
    // which half the client size is taken.
    ZoomView at0 = v;
    at0.scrollX = at0.scrollY = 0;
    IntPoint c;
    ImageToClient(at0, centre, &c);
    IntPoint s{c.x - v.clientWidth / 2, c.y - v.clientHeight / 2};
    const int z = IntegerZoom(v.zoom);
    if (z > 1) {
        s.x = SnapDown(s.x, z);
        s.y = SnapDown(s.y, z);
    }
    return {std::max(0, s.x), std::max(0, s.y)};
}

IntRect CursorOutlineRect(const ZoomView& v, IntPoint c, int penWidth) {
    const int z = Cut(v.zoom + 0.01);
    if (z < 2) return {};
    // Snaps the client point without the scroll, so the outline matches a zoomed pixel only while
    // the scroll positions are multiples of z.
    const int left = SnapDown(c.x, z), top = SnapDown(c.y, z);
    const int size = z * std::max(1, penWidth);
    return {left, top, left + size, top + size};
}

std::string ImageWindowTitle(const std::string& name, double zoom) {
    char buf[64];
    if (zoom > 0.99) {
        std::snprintf(buf, sizeof buf, " (%1dx)", IntegerZoom(zoom));
    } else {
        const double frac = zoom - std::floor(zoom);
        // The half hundredth guards against a product just below a whole number. Two digits are
        // always printed: 0.5 gives .50 and 0.0625 gives .06.
        std::snprintf(buf, sizeof buf, " (.%-2.2dx)", Cut((frac + 0.005) * 100));
    }
    return name + buf;
}

}  // namespace orvel
