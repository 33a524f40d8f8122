/*
 * Creates, colours, clears and draws on the 1-bit overlay planes of an image record, and tracks
 * the extent of each. A plane's colour is kept both in its record field and in entry 1 of its
 * bitmap's colour table, so colour changes go through one setter. Drawing goes through a scoped
 * handle that creates a missing plane, claims its index in a program-wide table and gives it back
 * on destruction. Pixel coordinates count y from the bottom row, and the top-down variants convert
 * to that.
 */
#include "core/overlay/plane_operations.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/base/msg.h"
#include "core/overlay/overlay_status.h"

namespace orvel {

namespace {

// One outstanding drawing handle per plane index, program-wide (the user-interface thread
// is the only one that draws).
std::array<bool, kOverlayCount> g_outstanding{};

OverlayPlane& PlaneAt(ImageRecord& r, int index) {
    return r.planes[static_cast<size_t>(index)];
}

}  // namespace

// The bitmap is built aside and moved in only when complete, so a failure leaves the plane as it
// was. Success replaces an existing bitmap along with its drawing.
int CreateOverlayPlane(ImageRecord& record, int index) {
    if (!ValidPlaneIndex(index)) return kPlaneBadIndex;
    if (record.image.null()) return kPlaneNoHeader;
    Dib plane = DibCreate(record.image.width(), record.image.height(), 1);
    if (plane.null() || !MaskPrepare(plane)) return kPlaneNoBitmap;
    OverlayPlane& p = PlaneAt(record, index);
    p.bitmap = std::move(plane);
    // Has to follow the move: the colour table is written only on a plane that already has its
    // bitmap.
    SetOverlayColor(record, index, ToRgb(p.rgbColor));
    p.modified = 1;
    p.displayed = 1;
    return kPlaneCreated;
}

// A plane not yet created just remembers the colour, and creation applies it later.
bool SetOverlayColor(ImageRecord& record, int index, Rgb colour) {
    if (!ValidPlaneIndex(index)) return false;
    OverlayPlane& p = PlaneAt(record, index);
    p.rgbColor = ToColorRef(colour);
    if (p.created() && p.bitmap.numColors() >= 2) {
        p.bitmap.setColor(0, {0, 0, 0});
        p.bitmap.setColor(1, colour);
    }
    return true;
}

Rgb GetOverlayColor(const OverlayPlane& plane) {
    if (plane.created() && plane.bitmap.numColors() >= 2) return plane.bitmap.color(1);
    return ToRgb(plane.rgbColor);
}

// The colour field is left alone, so a plane created again at this index gets the same colour. The
// modified flag ends at 0; callers that count clearing as a change must set it afterwards.
void ClearOverlayPlane(ImageRecord& record, int index) {
    if (!ValidPlaneIndex(index)) return;
    OverlayPlane& p = PlaneAt(record, index);
    if (!p.created()) return;
    p.bitmap = Dib();
    p.auxiliary.clear();
    p.displayed = 0;
    p.thresholdLevels.fill(0);
    p.fromThreshold = 0;
    p.annotationTarget = 0;
    p.modified = 0;
    p.rcExtent = OverlayExtent{};
}

// The question comes before any plane is touched, so answering No leaves them all intact. Clearing
// all asks once, however many planes are modified.
Status ClearOverlays(ImageRecord* record, int index, bool all, const ClearOverlaysOptions& options,
                     Prompter& prompter) {
    if (!record) return Status(msg::NeedsImageWindow);
    if (!all) {
        if (index < 0 || index >= kUserOverlayCount) return Status(msg::OverlayPlaneMissing);
        OverlayPlane& p = PlaneAt(*record, index);
        if (p.modified && options.confirmModifications &&
            MessageBoxById(prompter, msg::DiscardOverlayChanges, kButtonsYesNo | kIconQuestion) !=
                kAnswerYes)
            return Status::Cancelled();
        if (p.created()) {
            ClearOverlayPlane(*record, index);
            // Set after the clear, which resets the flag to 0.
            p.modified = 1;
        }
        return {};
    }
    bool anyModified = false;
    for (int i = 0; i < kUserOverlayCount; ++i) anyModified |= PlaneAt(*record, i).modified != 0;
    if (anyModified && options.confirmModifications &&
        MessageBoxById(prompter, msg::ClearAllOverlaysQuestion, kButtonsYesNo | kIconQuestion) !=
            kAnswerYes)
        return Status::Cancelled();
    for (int i = 0; i < kUserOverlayCount; ++i) {
        OverlayPlane& p = PlaneAt(*record, i);
        if (!p.created()) continue;
        ClearOverlayPlane(*record, i);
        p.modified = 1;
    }
    return {};
}

// Hidden overlays count too; the scratch plane does not.
int CountOverlays(const ImageRecord& record) {
    int n = 0;
    for (int i = 0; i < kUserOverlayCount; ++i)
        n += record.planes[static_cast<size_t>(i)].created();
    return n;
}

// Bounds are inclusive: without a recorded extent, or with a bad index, a 640 × 480 image gives x
// 0 … 639 and y 0 … 479.
OverlayExtent GetOverlayExtent(const ImageRecord& record, int index) {
    if (ValidPlaneIndex(index)) {
        const OverlayExtent e = record.planes[static_cast<size_t>(index)].rcExtent;
        if (!e.none()) return e;
    }
    return {0, static_cast<int16_t>(record.image.width() - 1), 0,
            static_cast<int16_t>(record.image.height() - 1)};
}

void SetOverlayExtent(ImageRecord& record, int index, OverlayExtent extent) {
    if (ValidPlaneIndex(index)) PlaneAt(record, index).rcExtent = extent;
}

// The first point replaces the empty extent instead of being compared with it. Coordinates are
// stored in 16 bits and must fit.
void AddOverlayExtentPoint(ImageRecord& record, int index, int x, int y) {
    if (!ValidPlaneIndex(index)) return;
    OverlayExtent& e = PlaneAt(record, index).rcExtent;
    const auto sx = static_cast<int16_t>(x), sy = static_cast<int16_t>(y);
    if (e.none()) {
        e = {sx, sx, sy, sy};
        return;
    }
    e.xMin = std::min(e.xMin, sx);
    e.xMax = std::max(e.xMax, sx);
    e.yMin = std::min(e.yMin, sy);
    e.yMax = std::max(e.yMax, sy);
}

// Nothing is clipped to the image: x 0 … 5 grown by 2 becomes −2 … 7. An empty extent stays empty.
void GrowOverlayExtent(ImageRecord& record, int index, int n) {
    if (!ValidPlaneIndex(index)) return;
    OverlayExtent& e = PlaneAt(record, index).rcExtent;
    if (e.none()) return;
    e.xMin = static_cast<int16_t>(e.xMin - n);
    e.yMin = static_cast<int16_t>(e.yMin - n);
    e.xMax = static_cast<int16_t>(e.xMax + n);
    e.yMax = static_cast<int16_t>(e.yMax + n);
}

// The claim is by index alone, so a second handle on the same index fails even for another record.
// `record_` is set only once everything has succeeded, which lets the destructor release only a
// claim this object made.
OverlayDrawing::OverlayDrawing(ImageRecord& record, int index) {
    if (ValidPlaneIndex(index) && g_outstanding[static_cast<size_t>(index)]) {
        status_ = WrappedStatus(msg::InternalError, msg::UnpairedGetOverlayDC);
        return;
    }
    if (!ValidPlaneIndex(index)) {
        status_ = Status(msg::OverlayPlaneMissing);
        return;
    }
    if (!PlaneAt(record, index).created()) {
        if (const int r = CreateOverlayPlane(record, index); r != kPlaneCreated) {
            status_ = Status(r);
            return;
        }
    }
    record_ = &record;
    index_ = index;
    g_outstanding[static_cast<size_t>(index)] = true;
}

OverlayDrawing::~OverlayDrawing() {
    if (record_) g_outstanding[static_cast<size_t>(index_)] = false;
}

bool OverlayDrawing::Outstanding(int index) {
    return ValidPlaneIndex(index) && g_outstanding[static_cast<size_t>(index)];
}

// The view is fetched from the record on each call; a failed handle yields an empty one, which
// turns the drawing calls into no-ops.
PlaneView OverlayDrawing::plane() const {
    if (!record_) return {};
    return PlaneAt(*record_, index_).bitmap.plane();
}

void OverlayDrawing::Set(int x, int y, bool on) {
    const PlaneView p = plane();
    if (p.empty() || x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    p.set(x, y, on);
}

// In a plane 100 rows high, yTop 0 is row 99.
void OverlayDrawing::SetTopDown(int x, int yTop, bool on) {
    const PlaneView p = plane();
    if (p.empty()) return;
    Set(x, p.height - 1 - yTop, on);
}

// Integer error stepping that includes both end points; equal ends draw one pixel. Parts outside
// the plane are dropped by Set. From (0, 0) to (3, 1) it visits (0, 0), (1, 0), (2, 1), (3, 1).
void OverlayDrawing::Line(int x1, int y1, int x2, int y2, bool on) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Set(x1, y1, on);
        if (x1 == x2 && y1 == y2) break;
        // Both tests use the error from before either update, so one pass can step in x and y
        // together.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// The leftmost pixel is the high bit of each byte. Clear mask bits leave the plane's pixels as
// they are.
void OverlayDrawing::DrawTopDownMask(const uint8_t* bits, ptrdiff_t stride, int width, int height,
                                     int x, int yTop) {
    if (!bits) return;
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = bits + stride * r;
        for (int c = 0; c < width; ++c)
            if ((row[c >> 3] >> (7 - (c & 7))) & 1) SetTopDown(x + c, yTop + r);
    }
}

Status OverlayDrawLine(ImageRecord& record, int index, int x1, int y1, int x2, int y2) {
    {
        // The inner scope releases the index before the function returns. A missing plane is
        // created here.
        OverlayDrawing d(record, index);
        if (!d.ok()) return d.status();
        d.Line(x1, y1, x2, y2);
    }
    PlaneAt(record, index).modified = 1;
    return {};
}

}  // namespace orvel
