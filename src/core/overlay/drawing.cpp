/*
 * Rasterises annotation shapes into a one-bit plane. Lines, rectangles, ellipses and arrows are
 * reduced to a path of centre pixels, and Stamp puts the pen down at each of them, with SetPixel
 * doing the clipping, so paths may run off the plane. Grids write whole rows and columns directly,
 * and masks go through SetPixel without a pen. Both fills share SeedFill, which collects spans in
 * a side bitmap and changes the plane only once the whole region is known.
 */
#include "core/overlay/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace orvel {

namespace {

// Integer halving makes widths 4 and 5 the same pen of radius 2, and widths of 1 or less a single
// pixel.
int PenRadius(int width) {
    return width <= 1 ? 0 : width / 2;
}

void SetPixel(PlaneView plane, int x, int y, bool on) {
    if (x < 0 || y < 0 || x >= plane.width || y >= plane.height) return;
    plane.set(x, y, on);
}

void Stamp(PlaneView plane, int x, int y, const PenOptions& pen) {
    const int r = PenRadius(pen.width);
    if (r == 0) {
        SetPixel(plane, x, y, pen.set);
        return;
    }
    // A width of 5 visits 25 offsets and keeps 21: the four corners have 2² + 2² = 8, above the
    // limit of 2 · 3 = 6.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (PenCovers(pen.width, dx, dy)) SetPixel(plane, x + dx, y + dy, pen.set);
}

// The angle each barb makes with the shaft: 135 divided by the degree-to-radian factor,
// reduced modulo 2π, is 0.3291 rad (18.86°), which gives slender heads.
const double kBarbAngle = std::fmod(135.0 / 0.017453292519444445, 2.0 * std::numbers::pi);
constexpr double kBarbLength = 10.0;

// One bit per pixel of the plane: which pixels a fill reached.
class Marks {
  public:
    // Rows are packed without padding, and the + 7 rounds up to whole bytes: 10 × 3 pixels take 4
    // bytes. The vector starts zeroed, so no pixel is marked.
    Marks(int width, int height)
        : width_(width),
          bits_((static_cast<size_t>(width) * static_cast<size_t>(height) + 7) / 8) {}
    bool test(int x, int y) const {
        // No bounds check here or in mark, so callers must pass coordinates inside the plane. At
        // width 10, pixel (3, 2) is bit 23: byte 2, bit 7.
        const size_t i =
            static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
        return (bits_[i >> 3] >> (i & 7)) & 1;
    }
    void mark(int x, int y) {
        const size_t i =
            static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
        bits_[i >> 3] = static_cast<uint8_t>(bits_[i >> 3] | (1u << (i & 7)));
    }

  private:
    int width_;
    std::vector<uint8_t> bits_;
};

// Scan-line seed fill over the pixels whose value is `from`. Spans are marked first and
// written only at the end, so a cancelled fill leaves the plane untouched. With `eight`, a
// span reaches the rows above and below one pixel further on each side.
Status SeedFill(PlaneView plane, PlanePoint seed, bool from, bool eight, Progress& progress,
                int64_t* changed) {
    // Zeroed before the early returns, so a refused seed or a Cancel reports no changed pixels.
    if (changed) *changed = 0;
    if (plane.empty() || seed.x < 0 || seed.y < 0 || seed.x >= plane.width ||
        seed.y >= plane.height)
        return {};
    if (plane.get(seed.x, seed.y) != from) return {};
    Marks marks(plane.width, plane.height);
    struct Span {
        int x, y;
    };
    std::vector<Span> stack{{seed.x, seed.y}};
    std::vector<std::pair<int, std::pair<int, int>>> spans;  // y, (x0, x1)
    const int64_t total = static_cast<int64_t>(plane.width) * plane.height;
    int64_t count = 0, sinceStep = 0;
    // The plane still shows the old value while the search runs, so the marks are what stops a
    // pixel from being taken twice.
    auto fillable = [&](int x, int y) { return plane.get(x, y) == from && !marks.test(x, y); };
    while (!stack.empty()) {
        const Span s = stack.back();
        stack.pop_back();
        // Another span may have covered this seed since it was pushed.
        if (!fillable(s.x, s.y)) continue;
        int x0 = s.x, x1 = s.x;
        while (x0 > 0 && fillable(x0 - 1, s.y)) --x0;
        while (x1 + 1 < plane.width && fillable(x1 + 1, s.y)) ++x1;
        for (int x = x0; x <= x1; ++x) marks.mark(x, s.y);
        spans.push_back({s.y, {x0, x1}});
        count += x1 - x0 + 1;
        sinceStep += x1 - x0 + 1;
        // A span over columns 4 to 6 looks at 3 to 7 in the neighbouring rows when diagonals
        // count; the clamp keeps that inside the plane.
        const int lo = eight ? std::max(0, x0 - 1) : x0;
        const int hi = eight ? std::min(plane.width - 1, x1 + 1) : x1;
        for (const int ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= plane.height) continue;
            bool inRun = false;
            for (int x = lo; x <= hi; ++x) {
                const bool f = fillable(x, ny);
                // One seed for each run of fillable pixels is enough, as the span grows both ways
                // when popped. Fillable columns 3, 4 and 7 push 3 and 7.
                if (f && !inRun) stack.push_back({x, ny});
                inRun = f;
            }
        }
        // Counted in pixels rather than spans, so that many tiny spans do not flood the progress
        // object with calls.
        if (sinceStep >= 65536) {
            sinceStep = 0;
            if (progress.Step(count, total)) return Status::Cancelled();
        }
    }
    // Cancelling is no longer possible from here: the result of the last Step is ignored because
    // the plane has already changed.
    for (const auto& [y, range] : spans)
        for (int x = range.first; x <= range.second; ++x) plane.set(x, y, !from);
    progress.Step(total, total);
    if (changed) *changed = count;
    return {};
}

}  // namespace

bool PenCovers(int width, int dx, int dy) {
    const int r = PenRadius(width);
    // For whole offsets this equals a distance of at most r + ½, since (r + ½)² = r(r + 1) + ¼.
    return dx * dx + dy * dy <= r * (r + 1);
}

void DrawPlanePoint(PlaneView plane, PlanePoint p, const PenOptions& pen) {
    if (plane.empty()) return;
    Stamp(plane, p.x, p.y, pen);
}

void DrawPlaneLine(PlaneView plane, PlanePoint a, PlanePoint b, const PenOptions& pen) {
    if (plane.empty()) return;
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    // Bresenham's error term, with dy held negative so one loop serves all directions. From (0, 0)
    // to (3, 1) it starts at 2 and visits (0, 0), (1, 0), (2, 1), (3, 1).
    int err = dx + dy;
    int x = a.x, y = a.y;
    for (;;) {
        Stamp(plane, x, y, pen);
        if (x == b.x && y == b.y) break;
        // Both tests must use the value from before either step; when both pass, the move is
        // diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void DrawPlaneRectangle(PlaneView plane, PlanePoint a, PlanePoint b, const PenOptions& pen) {
    // Without this test a flat rectangle would draw as a line, or as a dot.
    if (a.x == b.x || a.y == b.y) return;
    DrawPlaneLine(plane, {a.x, a.y}, {b.x, a.y}, pen);
    DrawPlaneLine(plane, {b.x, a.y}, {b.x, b.y}, pen);
    DrawPlaneLine(plane, {b.x, b.y}, {a.x, b.y}, pen);
    DrawPlaneLine(plane, {a.x, b.y}, {a.x, a.y}, pen);
}

void DrawPlaneEllipse(PlaneView plane, PlanePoint a, PlanePoint b, const PenOptions& pen) {
    if (plane.empty() || a.x == b.x || a.y == b.y) return;
    // Integer midpoint ellipse in its bounding box, which handles even and odd sizes alike:
    // the error terms stay exact in 64 bits for any plane size.
    int64_t x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    int64_t y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    int64_t w = x1 - x0, h = y1 - y0;
    const int64_t hOdd = h & 1;
    int64_t ex = 4 * (1 - w) * h * h, ey = 4 * (hOdd + 1) * w * w;
    int64_t err = ex + ey + hOdd * w * w;
    // The walk starts at the left and right extremes in the middle row, or in the two middle rows
    // when h is odd, and works outwards to the top and bottom. A box from (0, 0) to (2, 2) gives
    // (2, 1), (0, 1), (1, 2) and (1, 0).
    y0 += (h + 1) / 2;
    y1 = y0 - hOdd;
    const int64_t w8 = 8 * w * w, h8 = 8 * h * h;
    auto put = [&](int64_t x, int64_t y) {
        Stamp(plane, static_cast<int>(x), static_cast<int>(y), pen);
    };
    do {
        put(x1, y0);
        put(x0, y0);
        put(x0, y1);
        put(x1, y1);
        const int64_t e2 = 2 * err;
        if (e2 <= ey) {
            ++y0;
            --y1;
            ey += w8;
            err += ey;
        }
        // The second half reads err after a possible vertical step, unlike e2, so one pass can
        // move in both directions.
        if (e2 >= ex || 2 * err > ey) {
            ++x0;
            --x1;
            ex += h8;
            err += ex;
        }
    } while (x0 <= x1);
    // A very flat ellipse stops early: finish its tips.
    while (y0 - y1 <= h) {
        // The columns have crossed by now, so x0 − 1 and x1 + 1 step back to the middle ones.
        put(x0 - 1, y0);
        put(x1 + 1, y0++);
        put(x0 - 1, y1);
        put(x1 + 1, y1--);
    }
}

void ArrowBarbEnds(PlanePoint tail, PlanePoint head, PlanePoint* left, PlanePoint* right) {
    // From (0, 0) to (20, 0) the offsets 9.46 and 3.23 truncate to 9 and 3, so the barbs end at
    // (11, −3) and (11, 3).
    const double a =
        std::atan2(static_cast<double>(head.y - tail.y), static_cast<double>(head.x - tail.x));
    auto end = [&](double angle) {
        // static_cast truncates toward zero, as the offsets are meant to.
        return PlanePoint{head.x - static_cast<int>(kBarbLength * std::cos(angle)),
                          head.y - static_cast<int>(kBarbLength * std::sin(angle))};
    };
    if (left) *left = end(a + kBarbAngle);
    if (right) *right = end(a - kBarbAngle);
}

bool DrawPlaneArrow(PlaneView plane, PlanePoint tail, PlanePoint head, const PenOptions& pen) {
    // atan2(0, 0) yields an angle of 0, so a zero-length arrow would otherwise get a head pointing
    // right.
    if (tail == head) return false;
    PlanePoint l, r;
    ArrowBarbEnds(tail, head, &l, &r);
    DrawPlaneLine(plane, tail, head, pen);
    DrawPlaneLine(plane, head, l, pen);
    DrawPlaneLine(plane, head, r, pen);
    return true;
}

bool DrawPlaneGrid(PlaneView plane, PlanePoint origin, int dx, int dy) {
    dx = std::abs(dx);
    dy = std::abs(dy);
    if (dx <= 2 || dy <= 2) return false;
    if (plane.empty()) return true;
    // The first line at or right of column 0 (and row 0) of the family through the origin.
    const int firstX = ((origin.x % dx) + dx) % dx;
    // The remainder takes the sign of the origin, hence the second reduction: origin −7 with
    // spacing 5 gives −2, then 3.
    const int firstY = ((origin.y % dy) + dy) % dy;
    for (int x = firstX; x < plane.width; x += dx)
        for (int y = 0; y < plane.height; ++y) plane.set(x, y, true);
    for (int y = firstY; y < plane.height; y += dy)
        for (int x = 0; x < plane.width; ++x) plane.set(x, y, true);
    return true;
}

Status FillPlane(PlaneView plane, PlanePoint seed, Progress& progress, int64_t* changed) {
    return SeedFill(plane, seed, false, false, progress, changed);
}

Status EraseFillPlane(PlaneView plane, PlanePoint seed, Progress& progress, int64_t* changed) {
    return SeedFill(plane, seed, true, true, progress, changed);
}

void DrawPlaneMask(PlaneView plane, const uint8_t* bits, ptrdiff_t stride, int width, int height,
                   int x, int yTop) {
    if (!bits || plane.empty()) return;
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = bits + stride * r;
        // Clear mask bits leave the plane alone, so text is laid over what is there. With height
        // 100 and yTop 10, the first mask row lands on plane row 89.
        for (int c = 0; c < width; ++c)
            if ((row[c >> 3] >> (7 - (c & 7))) & 1)
                SetPixel(plane, x + c, plane.height - 1 - (yTop + r), true);
    }
}

}  // namespace orvel
