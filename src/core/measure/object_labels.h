#pragma once
// Drawing an object's number and axes into the labelling overlays. Numbers use a built-in
// 5 × 7 bitmap digit font (one column of spacing), so the result is the same everywhere.

#include <string_view>

#include "core/image/views.h"
#include "core/measure/measure_options.h"
#include "core/measure/object_features.h"

namespace orvel {

struct ImageRecord;

/// Sets the pixels of `text` (digits and '-'; other characters advance only) with its
/// top-left corner at (x, y): rows go down the screen, i.e. to y, y − 1, … y − 6. Pixels
/// outside the plane are skipped.
void DrawDigits(PlaneView plane, int x, int y, std::string_view text);

/// Sets the pixels of the segment from (x1, y1) to (x2, y2), both ends included.
void DrawPlaneLine(PlaneView plane, int x1, int y1, int x2, int y2);

/// Makes sure plane `index` of the image exists (a zeroed 1-bit plane of the image's size in
/// its colour, displayed and modified). False when it cannot be made.
bool EnsureOverlayPlane(ImageRecord& image, int index);

/// Before a count draws its labels: empties the labelling overlay (with drawObjNumbers) and
/// the axis overlay (with drawMajMinAxes), so a new count's numbers never mix with the last
/// one's. An overlay that is also the source overlay is left alone.
void ClearCountLabels(ImageRecord& image, const MeasureOptions& options);

/// The object labels of one measured object: with drawObjNumbers, `number` in decimal at
/// the pixel centre of mass into the labelling overlay; with drawMajMinAxes, each axis that
/// exists and has distinct end points into the axis overlay. Overlays are created as
/// needed and marked modified.
void DrawObjectLabels(ImageRecord& image, const ResultArray& values, int number,
                      const MeasureOptions& options);

}  // namespace orvel
