#pragma once
// Flood object measurement: a click on an object of an 8-bit grey image grows the object
// from the clicked pixel by a grey-level criterion, marks it in the source overlay and
// measures it as one object (one worksheet row).
//
// Criterion with threshold T and grey level v: dark objects v ≤ T, light objects v ≥ T.
// Runs grown from a pixel stay within columns 1 … width − 2; a pixel of the last column
// joins only when a neighbouring row's scan tests it directly. Neighbouring rows are
// scanned from one pixel left of the parent run to one pixel right of it, so objects
// touching at a corner are filled as one (eight-connected growth).

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/measure/measure_catalogue.h"
#include "core/measure/measure_options.h"

namespace orvel {

class Prompter;
class WorksheetAccess;
struct ImageRecord;

/// The threshold for a click at (x, y): manual — floodLevel (msg::PointAboveThreshold /
/// msg::PointBelowThreshold when the clicked level lies on the wrong side); automatic — T = (hi −
/// lo)·p/100 + lo over the clicked row (dark: hi = the row's maximum, lo = the clicked level;
/// light: lo = the row's minimum, hi = the clicked level; p = floodRange, 50 when ≤ 0), asking
/// msg::PointNearMaximum / msg::PointNearMinimum when hi − lo < 30 (No: msg::OperationCanceled).
Status FloodThreshold(const ImageRecord& image, const MeasureSet& set, int x, int y,
                      Prompter& prompter, int* threshold);

struct FloodResult {
    int threshold = 0;
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;  ///< box of the filled object
    int64_t pixels = 0;
};

/// Fills and measures the object at (x, y). Checks in order: msg::Requires8BitMonoImage (not an
/// 8-bit grey image), msg::NoMeasurementsNoData question when nothing would be written and
/// noviceWarnings (No: msg::OperationCanceled), msg::PointOnImageEdge a point on the image's edge,
/// then the threshold. Cancel and failures leave the source overlay as it was; the label workspace
/// does not outlive the call.
Status FloodMeasure(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                    const MeasureOptions& options, int x, int y, Prompter& prompter,
                    Progress& progress, FloodResult* result = nullptr);

}  // namespace orvel
