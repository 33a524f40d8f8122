/*
 * Turns an old grey range and a new one into a 256-level mapping, and keeps the state through
 * which the user edits those ranges. OpenStretch fills a StretchState from an image's histogram;
 * presses, drags and typed values then change its range. ApplyStretch turns the chosen range into
 * a grey palette, gives it to a copy of the record and lets the remap code carry it out, so the
 * caller's record is replaced only on success. The old start must stay below the old end
 * throughout, because StretchMapping divides by their difference.
 */
#include "core/process/contrast_stretch.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/base/field_checks.h"
#include "core/base/msg.h"
#include "core/process/remap.h"

namespace orvel {
namespace {

bool ParseLevel(const std::string& text, int& out) {
    const auto v = CheckIntegerInRange(text, 0, 255);
    if (v) out = *v;
    return v.has_value();
}

// The boxes come in the order new start, new end, old start, old end. Reading stops at the first
// bad box and can leave r half filled, so callers pass a local.
bool ReadBoxes(const std::array<std::string, 4>& boxes, StretchRange& r) {
    return ParseLevel(boxes[0], r.newStart) && ParseLevel(boxes[1], r.newEnd) &&
           ParseLevel(boxes[2], r.oldStart) && ParseLevel(boxes[3], r.oldEnd);
}

}  // namespace

Status StretchMapping(const StretchRange& r, std::array<uint8_t, 256>& out) {
    if (r.oldEnd <= r.oldStart) return Status(msg::InternalError);
    // Old 50 to 150 onto new 0 to 250 gives s = 2.5, and level 101 becomes 51 · 2.5 = 127.5, cut
    // to 127. With the new range inverted, s is −2.5 and the same level becomes 250 − 127 = 123.
    const double s = static_cast<double>(r.newEnd - r.newStart) / (r.oldEnd - r.oldStart);
    for (int v = 0; v < 256; ++v) {
        int m;
        if (v < r.oldStart)
            m = r.newStart;
        else if (v > r.oldEnd)
            m = r.newEnd;
        else
            m = r.newStart + static_cast<int>((v - r.oldStart) * s);
        // The cast wraps a negative level to a large one, so −1 counts as 65535 and becomes 255,
        // not 0. New ends within 0 to 255 never lead here.
        if (static_cast<uint16_t>(m) >= 256) m = 255;
        out[static_cast<size_t>(v)] = static_cast<uint8_t>(m);
    }
    return {};
}

Status StretchPalette(const StretchRange& range, Palette& out) {
    std::array<uint8_t, 256> m{};
    if (Status s = StretchMapping(range, m); !s) return s;
    for (int v = 0; v < 256; ++v) {
        const uint8_t g = m[static_cast<size_t>(v)];
        out[v] = {g, g, g};
    }
    return {};
}

int StretchEditOfMarker(int marker) {
    switch (marker) {
        case kDragNewStart:
            return 6280;
        case kDragOldStart:
            return 6290;
        case kDragOldEnd:
            return 6310;
        case kDragNewEnd:
            return 6300;
        default:
            return 0;
    }
}

int StretchBandAt(const StretchGeometry& g, StretchPoint p) {
    // The bands reach 4 pixels past the 256 levels on both sides: with xLeft 100, x from 96 to 359
    // is accepted.
    if (p.x < g.xLeft - 4 || p.x >= g.xLeft + 256 + 4) return 0;
    if (p.y >= g.yBase && p.y < g.yBase + 19) return 1;
    if (p.y >= g.yTop - 19 && p.y < g.yTop) return 2;
    return 0;
}

std::array<StretchPoint, 4> StretchMarkerLine(const StretchGeometry& g, const StretchRange& r,
                                              bool endMarker) {
    // Each marker stands one pixel outside the range it bounds: with xLeft 100 and range 0 to 255,
    // the lines are at 99 and 356.
    const int xo = g.xLeft + (endMarker ? r.oldEnd + 1 : r.oldStart - 1);
    const int xn = g.xLeft + (endMarker ? r.newEnd + 1 : r.newStart - 1);
    return {StretchPoint{xo, g.yBase + 19}, StretchPoint{xo, g.yBase}, StretchPoint{xn, g.yTop},
            StretchPoint{xn, g.yTop - 19}};
}

Status StretchState::FromHistogram(const Histogram& counts, StretchState& out) {
    int lo = -1, hi = -1;
    for (int v = 0; v < 256; ++v)
        if (counts[static_cast<size_t>(v)]) {
            // The first filled bin fixes lo, while hi follows to the last one; a single filled bin
            // gives lo equal to hi.
            if (lo < 0) lo = v;
            hi = v;
        }
    if (lo < 0) return Status(msg::HistogramAllZero);
    out = StretchState{};
    out.histMin = lo;
    out.histMax = hi;
    return {};
}

void StretchState::Default() {
    range = StretchRange{};
}

void StretchState::Maximize() {
    range = StretchRange{histMin, histMax, 0, 255};
    // An image with one level would give an empty old range, which StretchMapping rejects. Level
    // 100 gets 100 to 101 and maps to 0; level 255 has no room above, gets 254 to 255 and maps to
    // 255.
    if (histMin == histMax) {
        if (histMin == 255)
            range.oldStart = 254;
        else
            range.oldEnd = histMin + 1;
    }
}

bool StretchState::DefaultEnabled() const {
    return !(range == StretchRange{});
}

bool StretchState::MaximizeEnabled() const {
    return !(range == StretchRange{histMin, histMax, 0, 255});
}

int StretchState::BeginDrag(int band, int mouseX, const StretchGeometry& g) {
    if (band != 1 && band != 2) return kDragNone;
    const int start = band == 1 ? range.oldStart : range.newStart;
    const int end = band == 1 ? range.oldEnd : range.newEnd;
    const int lo = std::min(start, end), hi = std::max(start, end);
    // The split lies 4 pixels left of the midpoint: xLeft 100 with values 50 and 150 gives 196, so
    // a press at 195 takes the lower marker.
    const int split = g.xLeft - 4 + lo + (hi - lo) / 2;
    const bool lower = mouseX < split;
    const bool startIsLower = start < end;
    // In an inverted new range the start is the higher value, so a press on the left takes the end
    // marker. Equal values behave the same way.
    const bool takeStart = lower == startIsLower;
    if (band == 1)
        drag = takeStart ? kDragOldStart : kDragOldEnd;
    else
        drag = takeStart ? kDragNewStart : kDragNewEnd;
    // Forgetting the last x keeps DragTo from dropping the first step as a repeat. The marker must
    // already be set, since DragTo does nothing without one.
    lastDragX = -100000;
    DragTo(mouseX, g);
    return drag;
}

bool StretchState::DragTo(int mouseX, const StretchGeometry& g) {
    if (drag == kDragNone) return false;
    int x = mouseX - g.xLeft;
    if (x == lastDragX) return false;
    lastDragX = x;
    // The old markers stop one level short of each other, so the old range cannot become empty.
    // The new markers have no such limit and may cross, which inverts the mapping.
    if (drag == kDragOldStart) x = std::min(x, range.oldEnd - 1);
    if (drag == kDragOldEnd) x = std::max(x, range.oldStart + 1);
    x = std::clamp(x, 0, 255);
    switch (drag) {
        case kDragOldStart:
            range.oldStart = x;
            break;
        case kDragOldEnd:
            range.oldEnd = x;
            break;
        case kDragNewStart:
            range.newStart = x;
            break;
        case kDragNewEnd:
            range.newEnd = x;
            break;
        default:
            return false;
    }
    return true;
}

bool StretchState::Typed(const std::array<std::string, 4>& boxes) {
    StretchRange r;
    if (!ReadBoxes(boxes, r) || r.oldStart >= r.oldEnd) return false;
    range = r;
    return true;
}

Status ValidateStretchBoxes(const std::array<std::string, 4>& boxes, StretchRange& out) {
    StretchRange r;
    // Values are checked before their order, so 300 in the old start box is reported as an invalid
    // intensity, not as a wrong order.
    if (!ReadBoxes(boxes, r)) return Status(msg::InvalidIntensityValue);
    if (r.oldStart >= r.oldEnd) return Status(msg::OldStartNotLessThanEnd);
    out = r;
    return {};
}

Status OpenStretch(const ImageRecord& record, StretchState& state, Progress& progress) {
    if (!DibIsGray8(record.image)) return Status(msg::Requires8BitMonoImage);
    Histogram counts{};
    if (Status s = ComputeHistogram(record.image, counts, progress); !s) return s;
    return StretchState::FromHistogram(counts, state);
}

static Status ApplyStretchUnguarded(ImageRecord& record, const StretchRange& range,
                                    StretchMethod method, Progress& progress) {
    Palette stretched;
    if (Status s = StretchPalette(range, stretched); !s) return s;
    ImageRecord work = record;
    // Neither remap call receives the range, so the palette has to be in place before them: it
    // alone carries the stretch.
    work.palette = stretched;
    const Status s = method == StretchMethod::RemapLut ? CommitDisplayBitmap(work)
                                                       : RemapPixelsThroughLut(work, progress);
    if (!s) return s;
    work.modified = 1;
    record = std::move(work);
    return {};
}

// Memory runs out only in allocations made before anything is committed, so the
// inputs are still as they were.
Status ApplyStretch(ImageRecord& record, const StretchRange& range, StretchMethod method,
                    Progress& progress) {
    try {
        return ApplyStretchUnguarded(record, range, method, progress);
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
}

}  // namespace orvel
