#pragma once
// Zoom and the mapping between an image window's client points and image pixels. One
// implementation serves painting, the mouse and the cursor outline.
//
// Client coordinates: pixels of the window's client area, y downwards; adding the scroll
// positions gives the position in the zoomed image. Image coordinates: x from the left, y
// from the BOTTOM row, both from 0. The zoom is a power of two between 1/16 and 16.

#include <string>
#include "core/base/msg.h"

namespace orvel {

inline constexpr double kMinZoom = 0.0625;
inline constexpr double kMaxZoom = 16.0;

struct IntPoint {
    int x = 0, y = 0;
    bool operator==(const IntPoint&) const = default;
};

/// A rectangle with exclusive right and bottom edges (client coordinates: top < bottom).
struct IntRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const IntRect&) const = default;
};

/// What the mapping needs to know about one image window.
struct ZoomView {
    double zoom = 1.0;
    int imageWidth = 0, imageHeight = 0;
    int scrollX = 0, scrollY = 0;
    int clientWidth = 0, clientHeight = 0;
};

/// The integer zoom: zoom + 0.5 cut to an integer (0 or 1 at or below 1, else 2 … 16).
int IntegerZoom(double zoom);
/// The scroll unit: the zoom cut to an integer, at least 1.
int ScrollUnit(double zoom);

/// The image pixel under client point `c`, using floor division so that points left of or
/// above the image map to negative columns and rows past the top. True when on the image.
bool ClientToImage(const ZoomView& v, IntPoint c, IntPoint* image);
/// As ClientToImage with y counted from the top row.
bool ClientToImageTopDown(const ZoomView& v, IntPoint c, IntPoint* image);
/// The client point of the top-left corner of image pixel `p` (the zoomed pixel's corner;
/// at zooms below 1 the client pixel that shows it). True when inside the client area.
bool ImageToClient(const ZoomView& v, IntPoint p, IntPoint* client);

/// Image rectangle (left, top = higher row, right, bottom, all inclusive pixel numbers, y
/// from the bottom) of a client rectangle: both corners mapped, top and bottom swapped.
struct ImageRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ImageRect&) const = default;
};
ImageRect ClientRectToImage(const ZoomView& v, IntRect client);
/// Client rectangle covering the image rectangle `r` (inclusive pixels).
IntRect ImageRectToClient(const ZoomView& v, ImageRect r);

/// Moves `c` to the corner of its zoomed pixel when the zoom is at least 2 (true), else
/// leaves it (false).
bool SnapPointToPixel(const ZoomView& v, IntPoint* c);

/// Source and destination of one paint: destination in client pixels, source in image
/// pixels with y counted from the bottom row.
struct PaintRects {
    int dstX = 0, dstY = 0, dstW = 0, dstH = 0;
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    bool empty() const { return dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0; }
    bool operator==(const PaintRects&) const = default;
};
/// Lays out the paint of `paint` (the whole client area when null). Returns 0, or
/// msg::BadBltParameters when the source would start at a negative pixel (all fields then 0). A
/// rectangle that misses the zoomed image gives all zeros and 0.
int GetPaintRects(const ZoomView& v, const IntRect* paint, PaintRects* out);

/// The next zoom step: twice (in) or half (out) the zoom, kept within 1/16 … 16.
double ZoomStep(double zoom, bool in);

/// Scroll ranges (maximum positions; 0 hides the bar). `clientWidth`/`clientHeight` of the
/// view are the client size WITHOUT scroll bars; the bar sizes say how much each bar takes.
struct ScrollRanges {
    int horizontal = 0, vertical = 0;
};
ScrollRanges ComputeScrollRanges(const ZoomView& v, int vBarWidth, int hBarHeight);

/// Scroll actions of one bar.
enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Thumb };
/// The new position of a bar at `pos` with range 0 … `maxPos` after `action` (`thumb` is the
/// dragged position). Steps are cut toward zero to a multiple of the scroll unit; pages move
/// by half the client extent plus one.
int ScrollPosition(ScrollAction action, int pos, int maxPos, int clientExtent, double zoom,
                   int thumb = 0);

/// Scroll positions that put image pixel `centre` in the middle of the client area after a
/// zoom change (each cut down to a multiple of the integer zoom when it exceeds 1, never
/// below 0; the caller clamps to the ranges).
IntPoint CentreScroll(const ZoomView& v, IntPoint centre);

/// The zoomed pixel containing client point `c` for the cursor outline, `penWidth` pixels
/// wide; an empty rectangle when the zoom is below 2.
IntRect CursorOutlineRect(const ZoomView& v, IntPoint c, int penWidth = 1);

/// The window title "NAME (2x)" / "NAME (.50x)" for the file part `name` at `zoom`.
std::string ImageWindowTitle(const std::string& name, double zoom);

}  // namespace orvel
