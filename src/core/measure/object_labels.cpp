/*
 * Rasterises count results straight into an image's one-bit overlay planes: numbers from a
 * built-in glyph table, axes as walked lines, both through one clipped pixel setter. Drawing
 * creates a missing plane on first use, whereas clearing only zeroes planes that already exist.
 * Clearing has to come before the first object is drawn, because drawing only sets pixels and
 * would add to what is there.
 */
#include "core/measure/object_labels.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/image/image_record.h"
#include "core/measure/line_walk.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

namespace {

// 5 × 7 glyphs, top row first, bit 4 = leftmost column.
constexpr uint8_t kDigits[11][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},  // -
};

void SetClipped(PlaneView p, int x, int y) {
    if (x >= 0 && y >= 0 && x < p.width && y < p.height) p.set(x, y, true);
}

}  // namespace

void DrawDigits(PlaneView plane, int x, int y, std::string_view text) {
    int cx = x;
    for (char ch : text) {
        // Index 10 is the minus glyph; -1 marks a character with no glyph.
        const int g = ch >= '0' && ch <= '9' ? ch - '0' : ch == '-' ? 10 : -1;
        if (g >= 0)
            for (int r = 0; r < 7; ++r)
                for (int c = 0; c < 5; ++c)
                    if (kDigits[g][r] & (0x10 >> c)) SetClipped(plane, cx + c, y - r);
        // Five glyph columns plus one blank: at x = 10, "12" puts the 1 in columns 10 to 14 and
        // starts the 2 at 16.
        cx += 6;
    }
}

void DrawPlaneLine(PlaneView plane, int x1, int y1, int x2, int y2) {
    WalkLine(x1, y1, x2, y2, [&](int x, int y) { SetClipped(plane, x, y); });
    // Sets the end point explicitly, so it is drawn whether or not the walk reaches it.
    SetClipped(plane, x2, y2);
}

bool EnsureOverlayPlane(ImageRecord& image, int index) {
    if (index < 0 || index >= kOverlayCount) return false;
    OverlayPlane& p = image.planes[index];
    // An existing plane keeps its pixels, colour and flags, so callers that draw must set modified
    // themselves.
    if (p.created()) return true;
    const int w = image.image ? image.image.width() : image.width;
    const int h = image.image ? image.image.height() : image.height;
    Dib d = DibCreate(w, h, 1);
    // The overlay is still untouched here, so a failure leaves it as it was.
    if (d.null() || !MaskPrepare(d)) return false;
    const ColorRef c = p.rgbColor;
    d.setColor(0, Rgb{0, 0, 0});
    // The lowest byte of the colour goes first: 0xFF8040 becomes 0x40, 0x80, 0xFF.
    d.setColor(1, Rgb{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                      static_cast<uint8_t>((c >> 16) & 0xFF)});
    p.bitmap = std::move(d);
    p.displayed = 1;
    p.modified = 1;
    return true;
}

void ClearCountLabels(ImageRecord& image, const MeasureOptions& options) {
    auto clear = [&](int index) {
        if (index < 0 || index >= kUserOverlayCount || index == options.sourceOverlay) return;
        OverlayPlane& p = image.planes[index];
        if (!p.created()) return;
        const PlaneView v = p.bitmap.plane();
        // Rounds up to whole bytes: a width of 10 clears 2 bytes per row.
        for (int y = 0; y < v.height; ++y) std::memset(v.row(y), 0, (v.width + 7) / 8);
        p.modified = 1;
    };
    if (options.drawObjNumbers) clear(options.labelingOverlay);
    if (options.drawMajMinAxes) clear(options.majMinLabelOverlay);
}

void DrawObjectLabels(ImageRecord& image, const ResultArray& v, int number,
                      const MeasureOptions& options) {
    if (options.drawObjNumbers && EnsureOverlayPlane(image, options.labelingOverlay)) {
        OverlayPlane& p = image.planes[options.labelingOverlay];
        DrawDigits(p.bitmap.plane(), static_cast<int>(v[kIdxCmBin][2]),
                   static_cast<int>(v[kIdxCmBin][3]), std::to_string(number));
        p.modified = 1;
    }
    if (!options.drawMajMinAxes) return;
    // An axis has its first end point in slots 2 and 3 of its length entry, its second in the same
    // slots of its slope entry.
    const struct {
        int len, slope;
    } axes[] = {{kIdxMajLen, kIdxMajSlope}, {kIdxMinLen, kIdxMinSlope}};
    for (const auto& a : axes) {
        if (IsMissingValue(v[a.len][0])) continue;
        const int x1 = static_cast<int>(v[a.len][2]), y1 = static_cast<int>(v[a.len][3]);
        const int x2 = static_cast<int>(v[a.slope][2]), y2 = static_cast<int>(v[a.slope][3]);
        // Tested after truncation to whole pixels and before the overlay is ensured, so a
        // degenerate axis creates no plane.
        if (x1 == x2 && y1 == y2) continue;
        if (!EnsureOverlayPlane(image, options.majMinLabelOverlay)) return;
        OverlayPlane& p = image.planes[options.majMinLabelOverlay];
        DrawPlaneLine(p.bitmap.plane(), x1, y1, x2, y2);
        p.modified = 1;
    }
}

}  // namespace orvel
