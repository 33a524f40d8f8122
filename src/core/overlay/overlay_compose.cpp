#include "core/overlay/overlay_compose.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "core/overlay/plane_operations.h"

namespace orvel {

namespace {

uint32_t Argb(Rgb c) {
    return 0xFF000000u | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) |
           c.b;
}

const Dib& ShownImage(const ImageRecord& r) {
    return r.display.null() ? r.image : r.display;
}

Rgb ImageColour(const ImageRecord& r, const Dib& image, int x, int y) {
    if (image.bitCount() == 24) {
        const Bgr p = image.view24().at(x, y);
        return {p.r, p.g, p.b};
    }
    if (image.bitCount() == 8) return r.palette[image.view8().at(x, y)];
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
        if (!PlaneDisplayed(p) || p.bitmap.width() != image.width() ||
            p.bitmap.height() != image.height())
            continue;
        s.views[static_cast<size_t>(s.count)] = p.bitmap.plane();
        s.colours[static_cast<size_t>(s.count)] = Argb(GetOverlayColor(p));
        ++s.count;
    }
    return s;
}

// Marks hit[c] for every block c (columns x0 + c·shrink …) that holds a set pixel of the row:
// clear bytes are skipped, and only the set pixels of the others are visited.
void MarkBlocks(const uint8_t* bits, int x0, int x1, int shrink, uint8_t* hit) {
    // Blocks of whole bytes starting on a byte (the usual power-of-two steps): OR the bytes.
    if ((x0 & 7) == 0 && (shrink & 7) == 0) {
        const int per = shrink >> 3;
        const uint8_t* row = bits + (x0 >> 3);
        const int full = (x1 - x0) / shrink;  // blocks that end at or before x1
        if (per == 1) {
            for (int c = 0; c < full; ++c) hit[c] |= row[c] != 0;
        } else {
            for (int c = 0; c < full; ++c) {
                unsigned any = 0;
                for (int k = 0; k < per; ++k) any |= row[c * per + k];
                hit[c] |= any != 0;
            }
        }
        // The last, partial block: its whole bytes, then the pixels of a partial byte.
        const int bx0 = x0 + full * shrink;
        if (bx0 >= x1) return;
        unsigned any = 0;
        for (int bi = bx0 >> 3; bi < (x1 >> 3); ++bi) any |= bits[bi];
        if (x1 & 7) any |= bits[x1 >> 3] & (0xFFu << (8 - (x1 & 7)));
        hit[full] |= any != 0;
        return;
    }
    for (int bi = x0 >> 3; bi <= (x1 - 1) >> 3; ++bi) {
        unsigned b = bits[bi];
        if (b == 0) continue;
        const int base = bi * 8;
        if (base < x0) b &= 0xFFu >> (x0 - base);
        if (base + 8 > x1) b &= 0xFFu << (base + 8 - x1);
        if (shrink >= 8) {
            // A byte spans at most two blocks: its first and its last set pixel name them.
            if (b == 0) continue;
            const int first = base + std::countl_zero(static_cast<uint8_t>(b));
            const int last = base + 7 - std::countr_zero(b);
            hit[(first - x0) / shrink] = 1;
            hit[(last - x0) / shrink] = 1;
            continue;
        }
        while (b) {
            const int x = base + std::countl_zero(static_cast<uint8_t>(b));
            hit[(x - x0) / shrink] = 1;
            b &= ~(0x80u >> (x - base));
        }
    }
}

}  // namespace

Rgb DisplayedColour(const ImageRecord& record, int x, int y) {
    const Dib& image = ShownImage(record);
    if (image.null() || x < 0 || y < 0 || x >= image.width() || y >= image.height()) return {};
    Rgb c = ImageColour(record, image, x, y);
    if (record.ovlDisplay == 0) return c;
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const OverlayPlane& p = record.planes[static_cast<size_t>(i)];
        if (PlaneDisplayed(p) && x < p.bitmap.width() && y < p.bitmap.height() &&
            p.bitmap.plane().get(x, y))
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

    // The image's colours as 32-bit values, once per call.
    std::array<uint32_t, 256> lut{};
    if (image.bitCount() == 8)
        for (int v = 0; v < 256; ++v) lut[static_cast<size_t>(v)] = Argb(record.palette[v]);
    else if (image.bitCount() == 1)
        for (int v = 0; v < 2; ++v) lut[static_cast<size_t>(v)] = Argb(image.color(v));

    // One line per block row (one image row unless shrinking), built once at one pixel per
    // block and widened `mag` times.
    const int cols = (w + shrink - 1) / shrink;
    std::vector<uint32_t> blocks(static_cast<size_t>(cols));
    std::vector<uint32_t> line(static_cast<size_t>(outW));
    std::vector<uint8_t> hit(static_cast<size_t>(cols));
    const int rowsOut = (h + shrink - 1) / shrink;
    for (int r = 0; r < rowsOut; ++r) {
        // r counts blocks from the top of the rectangle.
        const int top = y1 - 1 - r * shrink;                // image row at the block's top
        const int bottom = std::max(y0, top - shrink + 1);  // lowest image row of the block
        if (image.bitCount() == 8) {
            const uint8_t* px = image.view8().row(top);
            for (int c = 0; c < cols; ++c)
                blocks[static_cast<size_t>(c)] = lut[px[x0 + c * shrink]];
        } else if (image.bitCount() == 24) {
            const Bgr* px = image.view24().row(top);
            for (int c = 0; c < cols; ++c) {
                const Bgr p = px[x0 + c * shrink];
                blocks[static_cast<size_t>(c)] = Argb({p.r, p.g, p.b});
            }
        } else {
            const ConstPlaneView pv = image.plane();
            for (int c = 0; c < cols; ++c)
                blocks[static_cast<size_t>(c)] = lut[pv.get(x0 + c * shrink, top)];
        }
        for (int k = 0; k < shown.count; ++k) {
            const ConstPlaneView& v = shown.views[static_cast<size_t>(k)];
            const uint32_t colour = shown.colours[static_cast<size_t>(k)];
            if (shrink == 1) {
                // Whole clear bytes are skipped eight pixels at a time.
                const uint8_t* bits = v.row(top);
                for (int x = x0; x < x1;) {
                    if ((x & 7) == 0 && x + 8 <= x1 && bits[x >> 3] == 0) {
                        x += 8;
                        continue;
                    }
                    if ((bits[x >> 3] >> (7 - (x & 7))) & 1)
                        blocks[static_cast<size_t>(x - x0)] = colour;
                    ++x;
                }
                continue;
            }
            std::fill(hit.begin(), hit.end(), uint8_t{0});
            for (int yy = top; yy >= bottom; --yy)
                MarkBlocks(v.row(yy), x0, x1, shrink, hit.data());
            for (int c = 0; c < cols; ++c)
                if (hit[static_cast<size_t>(c)]) blocks[static_cast<size_t>(c)] = colour;
        }
        const uint32_t* src = blocks.data();
        if (mag > 1) {
            for (int c = 0; c < cols; ++c)
                std::fill_n(line.begin() + static_cast<ptrdiff_t>(c) * mag, mag,
                            blocks[static_cast<size_t>(c)]);
            src = line.data();
        }
        for (int m = 0; m < mag; ++m) {
            const int outRow = r * mag + m;  // from the top
            const int bufRow = target.topDown ? outRow : outH - 1 - outRow;
            auto* dst = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.pixels) +
                                                    target.stride * bufRow);
            std::copy(src, src + outW, dst);
        }
    }
    return true;
}

}  // namespace orvel
