#pragma once
// Flood object measurement: a click on an object of an 8-bit grey image grows the object
// from the clicked pixel by a grey-level criterion, marks it in the source overlay and
// measures it as one object (one worksheet row). These are the fill and its threshold, asking
// nothing; flood_measure_command.h is the measurement a click makes.
//
// Criterion with threshold T and grey level v: dark objects v ≤ T, light objects v ≥ T.
// Runs grown from a pixel stay within columns 1 … width − 2; a pixel of the last column
// joins only when a neighbouring row's scan tests it directly. Neighbouring rows are
// scanned from one pixel left of the parent run to one pixel right of it, so objects
// touching at a corner are filled as one (eight-connected growth).

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/views.h"
#include "core/measure/measure_catalogue.h"

namespace orvel {

struct CountWorkspace;

/// How the object is told from its background.
struct FloodCriterion {
    bool dark = true;     ///< dark objects (v ≤ T), else light objects (v ≥ T)
    bool manual = false;  ///< T = level, else T from the clicked row and range
    int level = 128;      ///< the manual threshold
    int range = 50;       ///< the automatic "% Range" (50 when ≤ 0)
};

/// The criterion of a measure set's flood fields.
FloodCriterion FloodCriterionOf(const MeasureSet& set);

struct FloodLevel {
    int threshold = 0;
    /// Automatic only: the clicked row spans fewer than 30 levels from the clicked one, so the
    /// threshold hardly tells object from background.
    bool narrowRange = false;
};

/// The threshold for a click at (x, y): manual — level (msg::PointAboveThreshold /
/// msg::PointBelowThreshold when the clicked level lies on the wrong side); automatic — T = (hi −
/// lo)·p/100 + lo over the clicked row (dark: hi = the row's maximum, lo = the clicked level;
/// light: lo = the row's minimum, hi = the clicked level; p = range, 50 when ≤ 0), with
/// narrowRange when hi − lo < 30.
Status FloodThreshold(ConstView8 image, const FloodCriterion& criterion, int x, int y,
                      FloodLevel* out);

struct FloodResult {
    int threshold = 0;
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;  ///< box of the filled object
    int64_t pixels = 0;
};

/// Where the fill starts and what joins it.
struct FloodSeed {
    int x = 0, y = 0;  ///< the clicked pixel, off the image's edge
    int threshold = 0;
    bool dark = true;  ///< dark objects (v ≤ threshold), else light ones (v ≥ threshold)
};

/// Grows the object at the seed and marks it in `plane` and as label 1 in `ws` (both of the
/// image's size; pixels outside the object are left as they are). Cancel:
/// msg::OperationCanceled with `plane` and `ws` partly marked.
Status FloodFillObject(ConstView8 image, PlaneView plane, CountWorkspace& ws, const FloodSeed& seed,
                       Progress& progress, FloodResult* result);

}  // namespace orvel
