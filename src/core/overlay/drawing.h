#pragma once
// The annotation rasterisers: lines with wide round pens, rectangle and ellipse outlines,
// arrows, grids and the two seed fills, drawn straight into a one-bit plane. The program's
// annotation tools and `orvel-cli draw` both draw through these, so a stroke sets the same
// pixels whichever of them made it. Coordinates are plane pixels, x from the left and y from
// the bottom row; points off the plane are clipped, never written.

#include <cstdint>

#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/views.h"

namespace orvel {

/// The three pen widths of the annotation tools (pen index 0, 1, 2).
inline constexpr int kPenWidths[3] = {1, 5, 9};

struct PlanePoint {
    int x = 0, y = 0;
    bool operator==(const PlanePoint&) const = default;
};

/// How strokes are drawn: the pen width (1 or an odd width; even widths are taken as the
/// next odd one) and whether they set (white) or clear (black) the pixels.
struct PenOptions {
    int width = 1;
    bool set = true;
};

/// The pixels a pen covers around its centre: the disc of offsets with dx² + dy² ≤ r(r + 1),
/// r = width / 2, so a 5-pixel pen has rounded corners and a 1-pixel pen is one pixel.
bool PenCovers(int width, int dx, int dy);

/// Stamps the pen at one point.
void DrawPlanePoint(PlaneView plane, PlanePoint p, const PenOptions& pen = {});
/// A line with both end points drawn: the pen stamped at every pixel of the 8-connected
/// line from `a` to `b`, which gives a wide pen round ends.
void DrawPlaneLine(PlaneView plane, PlanePoint a, PlanePoint b, const PenOptions& pen = {});
/// The outline of the rectangle with opposite corners `a` and `b` (both corners on it). A
/// rectangle without width or height has no outline and draws nothing.
void DrawPlaneRectangle(PlaneView plane, PlanePoint a, PlanePoint b, const PenOptions& pen = {});
/// The outline of the ellipse inscribed in that rectangle, touching its four sides; nothing
/// for a rectangle without width or height.
void DrawPlaneEllipse(PlaneView plane, PlanePoint a, PlanePoint b, const PenOptions& pen = {});

/// The ends of the two barbs of an arrow from `tail` to `head`: each 10 pixels back from the
/// head, opening about 18.86° (0.3291 rad) either side of the shaft, each offset truncated
/// toward zero. Only meaningful when the two points differ.
void ArrowBarbEnds(PlanePoint tail, PlanePoint head, PlanePoint* left, PlanePoint* right);
/// Shaft and barbs. False, and nothing drawn, for an arrow of zero length.
bool DrawPlaneArrow(PlaneView plane, PlanePoint tail, PlanePoint head, const PenOptions& pen = {});

/// One-pixel lines over the whole plane, every `dx` columns and every `dy` rows through
/// `origin`. Spacings of 2 or less would blacken the plane: false, and nothing drawn.
bool DrawPlaneGrid(PlaneView plane, PlanePoint origin, int dx, int dy);

/// Fill sets the clear region 4-connected to `seed` (so it stays inside any 8-connected
/// outline); the erasing fill clears the set region 8-connected to it (so one click removes
/// a whole diagonal one-pixel stroke). A seed off the plane, or already of the fill's
/// value, changes nothing. `*changed` (when given) receives the number of pixels changed.
/// Cancelled leaves the plane as it was.
Status FillPlane(PlaneView plane, PlanePoint seed, Progress& progress, int64_t* changed = nullptr);
Status EraseFillPlane(PlaneView plane, PlanePoint seed, Progress& progress,
                      int64_t* changed = nullptr);

/// Sets the pixels under the set bits of a top-down one-bit mask (the first row is the top
/// one, the leftmost pixel in each byte's most significant bit, as a rendered text bitmap
/// has them) with its top-left corner at column `x`, plane row `yTop` counted from the top.
void DrawPlaneMask(PlaneView plane, const uint8_t* bits, ptrdiff_t stride, int width, int height,
                   int x, int yTop);

}  // namespace orvel
