#pragma once
// Manual measurement: the geometry of points, segments and outlines, and the mouse tasks
// (point, slope, angle, line, outline) driven by image-pixel events, so the window layer
// only forwards clicks and moves.
//
// Definitions (A, B, P0, P1, P2 are calibrated coordinates of image pixels):
//   Slope      direction of the segment A → B in (−π, π]: atan(dy/dx), + π when dx < 0,
//              wrapped; ±π/2 when |dx| < 1e-7 (+ when dy ≥ 0). Rows count from the bottom,
//              so an uncalibrated segment up to the right has a positive slope.
//   Angle      the interior angle at P1 between P0 → P1 and P2 → P1, 0 … π.
//   Dist       the polyline walked pixel by pixel: nH horizontal, nV vertical, nD diagonal
//              steps give nH·ex + nV·ey + nD·ed (nH + nV + nD·√2 uncalibrated).
//   Line Inten one value per pixel of each new segment (its first pixel is the previous
//              vertex): the calibrated grey level, or for a width w > 1 the mean over the
//              w pixels of the band across the line (cross step (0, 1) for shallow
//              segments, (1, 0) for steep ones, (1, −1) or (1, 1) for the diagonals).
//   Outline    a closed polygon, filled even-odd and united with its drawn outline, measured
//              as one object.
// Angles are in degrees when MeasureOptions::anglesInDegrees is on.

#include <cstdint>
#include <vector>

#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/calibration.h"
#include "core/image/overlay_plane.h"
#include "core/image/views.h"
#include "core/measure/measure_catalogue.h"
#include "core/measure/measure_options.h"

namespace orvel {

class Dib;
class Prompter;
class WorksheetAccess;
struct ImageRecord;

/// Direction from `a` to `b` (see Slope above).
double SegmentSlope(CalValue a, CalValue b, bool degrees);
/// Interior angle at `p1` (see Angle above).
double InteriorAngle(CalValue p0, CalValue p1, CalValue p2, bool degrees);

/// The step counts of a polyline walked pixel by pixel.
struct DistanceSteps {
    int64_t nH = 0, nV = 0, nD = 0;
    bool started = false;
    int lastX = 0, lastY = 0;
    void Reset() { *this = {}; }
    /// Adds the pixels of the segment (x1, y1) → (x2, y2): the walk up to the end pixel,
    /// then the end pixel. The very first pixel of the polyline counts nothing.
    void AddSegment(int x1, int y1, int x2, int y2);
    double Length(const Calibration& cal) const { return CalibrateSteps(cal, nH, nV, nD); }
};

/// Direction class of a segment for the band across it: 1 vertical, else with
/// s = ((y2 − y1)·100)/(x2 − x1): 0 for −50 < s < 50, 2 for 50 ≤ s ≤ 200, 3 for
/// −200 ≤ s ≤ −50, 1 otherwise.
int CrossClass(int x1, int y1, int x2, int y2);

/// The pixels of an even-odd filled polygon (image pixels, y from the bottom) united with
/// its outline are set in `plane`.
void FillPolygon(PlaneView plane, const std::vector<CalPoint>& vertices);

/// The manual mouse tasks. Events carry image pixels; points outside the image are
/// ignored (the caller beeps). Each accepted left click increments the tally.
class ManualTask {
  public:
    struct Context {
        ImageRecord& image;
        MeasureSet& set;
        WorksheetAccess& sheet;
        const MeasureOptions& options;
        Prompter& prompter;
        Progress& progress;
    };

    /// The task for a measure class (SelectCollectionTask's result).
    explicit ManualTask(int measureClass) : cls_(measureClass) {}

    Status LeftDown(Context& c, int x, int y);
    /// A move; `leftHeld` with the button down (streaming X,Y in the point task, freehand
    /// vertices in the line and outline tasks).
    Status Move(Context& c, int x, int y, bool leftHeld);
    void LeftUp() { streaming_ = false; }
    /// Ends the polyline: the line task writes Dist and Tally, the outline task closes and
    /// measures its outline (undoing its marks when that fails).
    Status RightDown(Context& c);
    /// Drops a polyline or outline in progress (the task was replaced): the source overlay
    /// gets back what it held before the first vertex. Rows already written stay.
    void Abort(ImageRecord& image);
    /// Whether a polyline or outline has vertices placed.
    bool inProgress() const { return cls_ != MEAS_POINT && vertexCount_ > 0; }

    int measureClass() const { return cls_; }
    int vertexCount() const { return vertexCount_; }
    const std::vector<CalPoint>& vertices() const { return vertices_; }

  private:
    Status AddVertex(Context& c, int x, int y, bool withLineIntensity);
    Status RunMeasurePass(Context& c, int vertexIndex, bool withLineIntensity);
    Status Finish(Context& c);
    Status WriteLineIntensity(Context& c, int x1, int y1, int x2, int y2);
    Status CloseOutline(Context& c);
    int vertexLimit() const { return cls_ == MEAS_SLOPE ? 2 : cls_ == MEAS_ANGLE ? 3 : 0; }

    int cls_;
    int vertexCount_ = 0;
    CalPoint points_[3]{};  // before-previous, previous, current
    CalPoint first_{};
    std::vector<CalPoint> vertices_;
    DistanceSteps dist_;
    bool busy_ = false;
    bool streaming_ = false;
    OverlayPlane savedSource_;  // the source overlay before the first vertex
    int savedIndex_ = -1;       // which overlay that was
};

}  // namespace orvel
