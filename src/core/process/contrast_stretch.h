#pragma once
// Linear histogram stretch: an old grey range [a, b] (a < b) is stretched onto a new range
// [c, d] (d may lie below c: an inverted mapping). The mapping of level v is
//   c                         for v < a
//   d                         for v > b
//   c + trunc((v − a) · s)    otherwise, s = (d − c) / (b − a) in double precision,
// and a result of 256 or more (as an unsigned 16-bit value) becomes 255. Because of the
// truncation, b can map to d − 1 when s is not exact.
// The dialog's behaviour (Default and Maximize, which buttons are enabled, marker picking
// and dragging, typed values) lives in StretchState, a plain value the dialog drives.

#include <array>
#include <cstdint>
#include <string>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/image_record.h"
#include "core/image/palette.h"
#include "core/process/histogram.h"

namespace orvel {

struct StretchRange {
    int oldStart = 0, oldEnd = 255, newStart = 0, newEnd = 255;
    bool operator==(const StretchRange&) const = default;
};

/// The mapping of the 256 levels; `range.oldStart` < `range.oldEnd` (else msg::InternalError).
Status StretchMapping(const StretchRange& range, std::array<uint8_t, 256>& out);
/// The working palette: entry v = (m(v), m(v), m(v)).
Status StretchPalette(const StretchRange& range, Palette& out);

/// The markers being dragged (`drag`).
enum StretchMarker : int {
    kDragNone = 9,
    kDragOldStart = 10,
    kDragOldEnd = 11,
    kDragNewStart = 12,
    kDragNewEnd = 13,
};

/// The edit box showing a marker's value: 12 → 6280, 10 → 6290, 11 → 6310, 13 → 6300.
int StretchEditOfMarker(int marker);

/// OK's two methods.
enum class StretchMethod : int { RemapPixels = 0, RemapLut = 1 };

/// Where the histogram plot lies (HistogramView's xLeft, yTop, yBase).
struct StretchGeometry {
    int xLeft = 0, yTop = 0, yBase = 0;
};

struct StretchPoint {
    int x = 0, y = 0;
};

/// Which handle band a point lies in: 1 the lower (old range) band, x from xLeft − 4 to
/// xLeft + 260 and y from yBase to yBase + 19; 2 the upper (new range) band, y from yTop − 19
/// to yTop; 0 neither. Right and bottom edges excluded.
int StretchBandAt(const StretchGeometry& g, StretchPoint p);

/// The four points of a marker's polyline: from its old value in the lower band, across the
/// plot, to its new value in the upper band (start marker at value − 1, end marker at
/// value + 1).
std::array<StretchPoint, 4> StretchMarkerLine(const StretchGeometry& g, const StretchRange& r,
                                              bool endMarker);

struct StretchState {
    int histMin = 0;  ///< first bin with a non-zero count
    int histMax = 0;  ///< last bin with a non-zero count
    StretchRange range;
    int drag = kDragNone;
    int lastDragX = -100000;  ///< x of the previous drag step

    /// The state on opening: histogram bounds and the identity mapping. An all-zero
    /// histogram gives msg::HistogramAllZero.
    static Status FromHistogram(const Histogram& counts, StretchState& out);

    /// Default Contrast: both ranges 0 … 255.
    void Default();
    /// Maximize Contrast: old range histMin … histMax (an empty range becomes v … v + 1, or
    /// 254 … 255 at 255), new range 0 … 255.
    void Maximize();
    bool DefaultEnabled() const;
    bool MaximizeEnabled() const;

    /// Button down in band 1 (old) or 2 (new) at mouse x: picks the marker (left of the
    /// split between the two values takes the one with the lower value) and runs the first
    /// drag step. Returns the marker, or kDragNone for band 0.
    int BeginDrag(int band, int mouseX, const StretchGeometry& g);
    /// A drag step: x = mouse x − xLeft; nothing when x equals the previous step's x.
    /// The old start stays below the old end and the old end above the old start; every
    /// value is held within 0 … 255. True when a value was stored.
    bool DragTo(int mouseX, const StretchGeometry& g);
    void EndDrag() { drag = kDragNone; }

    /// A typed change: applied only when all four boxes (new start, new end, old start,
    /// old end) hold integers 0 … 255 and old start < old end. True when applied.
    bool Typed(const std::array<std::string, 4>& boxes);
};

/// OK's check of the four boxes (new start, new end, old start, old end): integers 0 … 255,
/// else msg::InvalidIntensityValue; old start < old end, else msg::OldStartNotLessThanEnd.
Status ValidateStretchBoxes(const std::array<std::string, 4>& boxes, StretchRange& out);

/// Opening on a record: the image must be 8-bit monochrome (msg::Requires8BitMonoImage); its
/// histogram gives the state (msg::HistogramAllZero when empty).
Status OpenStretch(const ImageRecord& record, StretchState& state, Progress& progress);

/// OK: Remap LUT makes the stretched grey ramp the image's colour table and keeps its pixels
/// (CommitDisplayBitmap); Remap Pixels maps every pixel v to m(v) and resets the tables to the
/// identity ramp (RemapPixelsThroughLut). The image is marked modified. Cancel (pixels) or a
/// failure leaves the record as it was.
Status ApplyStretch(ImageRecord& record, const StretchRange& range, StretchMethod method,
                    Progress& progress);

}  // namespace orvel
