/*
 * Finds holes by elimination: background reachable from the image edges is marked as outside, and
 * the background left over is set. The marks live in a separate array, and the plane is written
 * only after the last cancel check, which is what keeps it unchanged on cancel. FillHoles applies
 * this to the source overlay of an image.
 */
#include "core/measure/fill_holes.h"

#include <vector>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/image/image_record.h"

namespace orvel {

Status FillPlaneHoles(PlaneView plane, Progress& progress, int64_t* filled) {
    if (filled) *filled = 0;
    if (plane.empty()) return {};
    const int w = plane.width, h = plane.height;
    std::vector<uint8_t> outside;
    std::vector<std::pair<int, int>> stack;
    try {
        outside.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
    auto out = [&](int x, int y) -> uint8_t& { return outside[static_cast<size_t>(y) * w + x]; };
    // Open means background not yet marked; marking a pixel is what stops it from being visited
    // again.
    auto open = [&](int x, int y) { return !plane.get(x, y) && !out(x, y); };
    int64_t spans = 0;
    // Scan-line fill of the background from every background pixel on the edges.
    auto fillFrom = [&](int sx, int sy) -> bool {
        if (!open(sx, sy)) return true;
        stack.push_back({sx, sy});
        while (!stack.empty()) {
            auto [x, y] = stack.back();
            stack.pop_back();
            // Another span may have covered this seed since it was pushed.
            if (!open(x, y)) continue;
            int l = x, r = x;
            while (l > 0 && open(l - 1, y)) --l;
            while (r < w - 1 && open(r + 1, y)) ++r;
            for (int i = l; i <= r; ++i) out(i, y) = 1;
            if (++spans % 4096 == 0 && progress.Step(1, 3)) return false;
            for (int ny : {y - 1, y + 1}) {
                if (ny < 0 || ny >= h) continue;
                bool inSpan = false;
                // Pushes one seed per run of open pixels: with columns 3, 4 and 7 open, only 3 and
                // 7 are pushed. Looking at columns l to r alone, without the diagonal neighbours,
                // keeps the background four-connected, so it cannot leak through a corner between
                // two objects.
                for (int i = l; i <= r; ++i) {
                    const bool o = open(i, ny);
                    if (o && !inSpan) stack.push_back({i, ny});
                    inSpan = o;
                }
            }
        }
        return true;
    };
    for (int x = 0; x < w; ++x)
        if (!fillFrom(x, 0) || !fillFrom(x, h - 1)) return Status::Cancelled();
    for (int y = 0; y < h; ++y)
        if (!fillFrom(0, y) || !fillFrom(w - 1, y)) return Status::Cancelled();
    if (progress.Step(2, 3)) return Status::Cancelled();
    int64_t count = 0;
    // The border can be left out because the loops above marked all background on it; a plane
    // under 3 pixels wide or high has no interior to fill.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (!plane.get(x, y) && !out(x, y)) {
                plane.set(x, y, true);
                ++count;
            }
    if (filled) *filled = count;
    return {};
}

// The overlay is marked modified after each successful fill, even one that found no hole; a
// cancelled or failed fill returns before that.
Status FillHoles(ImageRecord& image, const MeasureOptions& options, Progress& progress) {
    const int s = options.sourceOverlay;
    if (s < 0 || s >= kUserOverlayCount || !image.planes[s].created())
        return Status(msg::SourceOverlayAbsent);
    OverlayPlane& p = image.planes[s];
    progress.SetText(MessageText(msg::HoleFill), MessageText(msg::FillingHoles));
    if (Status st = FillPlaneHoles(p.bitmap.plane(), progress); !st) return st;
    p.modified = 1;
    return {};
}

}  // namespace orvel
