#include "overlay/overlay_compose.h"

#include <algorithm>
#include <array>
#include <vector>

#include "overlay/plane_operations.h"

namespace orvel {

namespace {

uint32_t Argb(Rgb c) {
    return 0xFF000000u | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) |
           c.b;
}

const Dib& ShownImage(const ImageRecord& r) {
    return r.hdib.null() ? r.hbi : r.hdib;
}

Rgb ImageColour(const ImageRecord& r, const Dib& image, int x, int y) {
    if (image.bitCount() == 24) {
        const Bgr p = image.view24().at(x, y);
        return {p.r, p.g, p.b};
    }
    if (image.bitCount() == 8) return r.hpal[image.view8().at(x, y)];
    const bool on = image.plane().get(x, y);
    return image.color(on ? 1 : 0);
}

// The planes that are drawn, in drawing order.
struct Shown {
    std::array<ConstPlaneView, kUserOverlayCount> views;
    std::array<uint32_t, kUserOverlayCount> colours{};
    int count = 0;
};

Shown ShownPlanes(const ImageRecord& r, const Dib& image) {
    Shown s;
    if (r.ovlDisplay == 0) return s;
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const OverlayPlane& p = r.planes[static_cast<size_t>(i)];
        if (!PlaneDisplayed(p) || p.hdib.width() != image.width() ||
            p.hdib.height() != image.height())
            continue;
        s.views[static_cast<size_t>(s.count)] = p.hdib.plane();
        s.colours[static_cast<size_t>(s.count)] = Argb(GetOverlayColor(p));
        ++s.count;
    }
    return s;
}

// True when any bit x0 … x1 − 1 of the row is set.
bool AnySet(const uint8_t* row, int x0, int x1) {
    for (int x = x0; x < x1;) {
        if ((x & 7) == 0 && x + 8 <= x1) {
            if (row[x >> 3]) return true;
            x += 8;
            continue;
        }
        if ((row[x >> 3] >> (7 - (x & 7))) & 1) return true;
        ++x;
    }
    return false;
}

}  // namespace

Rgb DisplayedColour(const ImageRecord& record, int x, int y) {
    const Dib& image = ShownImage(record);
    if (image.null() || x < 0 || y < 0 || x >= image.width() || y >= image.height()) return {};
    Rgb c = ImageColour(record, image, x, y);
    if (record.ovlDisplay == 0) return c;
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const OverlayPlane& p = record.planes[static_cast<size_t>(i)];
        if (PlaneDisplayed(p) && x < p.hdib.width() && y < p.hdib.height() &&
            p.hdib.plane().get(x, y))
            c = GetOverlayColor(p);
    }
    return c;
}

int ComposedSide(int side, int zoomStep) {
    if (zoomStep >= 1) return side * zoomStep;
    if (zoomStep == 0) return side;
    const int n = -zoomStep;
    return (side + n - 1) / n;
}

bool ComposeDisplay(const ImageRecord& record, SourceRect source, int zoomStep,
                    const ComposeTarget& target) {
    const Dib& image = ShownImage(record);
    if (image.null() || !target.pixels) return false;
    const int x0 = std::max(0, source.x), y0 = std::max(0, source.y);
    const int x1 = std::min(image.width(), source.x + source.width);
    const int y1 = std::min(image.height(), source.y + source.height);
    if (x1 <= x0 || y1 <= y0) return false;
    const int w = x1 - x0, h = y1 - y0;
    const int mag = zoomStep >= 1 ? zoomStep : 1;
    const int shrink = zoomStep <= -1 ? -zoomStep : 1;
    const int outW = ComposedSide(w, zoomStep), outH = ComposedSide(h, zoomStep);
    const Shown shown = ShownPlanes(record, image);

    // One buffer row per image row (or per block of rows when shrinking), built once and
    // repeated `mag` times.
    std::vector<uint32_t> line(static_cast<size_t>(outW));
    const int rowsOut = (h + shrink - 1) / shrink;
    for (int r = 0; r < rowsOut; ++r) {
        // r counts blocks from the top of the rectangle.
        const int top = y1 - 1 - r * shrink;                // image row at the block's top
        const int bottom = std::max(y0, top - shrink + 1);  // lowest image row of the block
        const int cols = (w + shrink - 1) / shrink;
        for (int c = 0; c < cols; ++c) {
            const int bx0 = x0 + c * shrink, bx1 = std::min(x1, bx0 + shrink);
            uint32_t colour = Argb(ImageColour(record, image, bx0, top));
            for (int k = 0; k < shown.count; ++k) {
                const ConstPlaneView& v = shown.views[static_cast<size_t>(k)];
                bool set = false;
                if (shrink == 1) {
                    set = v.get(bx0, top);
                } else {
                    for (int yy = top; yy >= bottom && !set; --yy)
                        set = AnySet(v.row(yy), bx0, bx1);
                }
                if (set) colour = shown.colours[static_cast<size_t>(k)];
            }
            for (int m = 0; m < mag; ++m) line[static_cast<size_t>(c * mag + m)] = colour;
        }
        for (int m = 0; m < mag; ++m) {
            const int outRow = r * mag + m;  // from the top
            const int bufRow = target.topDown ? outRow : outH - 1 - outRow;
            auto* dst = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.pixels) +
                                                    target.stride * bufRow);
            std::copy(line.begin(), line.end(), dst);
        }
    }
    return true;
}

}  // namespace orvel
