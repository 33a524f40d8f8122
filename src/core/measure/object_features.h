#pragma once
// Object features: the gather pass over one object's pixels, the major and minor axis
// searches over its boundary, and the measurements derived from them.
//
// An object is the set of pixels carrying one label in the label workspace (row 0 = the
// image's bottom row, 0 = background). Units: ex, ey, ed are the calibrated lengths of a
// pixel step in x, in y and diagonally (1, 1, √2 uncalibrated); CalibratePoint maps a pixel
// to calibrated X, Y; intensities v are grey levels mapped through the intensity table.
//
// Definitions (N pixels, sums over the object's pixels):
//   # Pixels      N
//   Area          N·ex·ey
//   Perim         horizontal·ex + vertical·ey + corners·ed, where each pixel adds the steps of its
//                 4-neighbour code (see kBoundarySteps): a pixel inside a straight
//                 horizontal edge one horizontal step, inside a vertical edge one vertical
//                 step, a corner pixel one corner step, a one-pixel-wide line two steps,
//                 an isolated pixel two corner steps, an interior pixel none.
//   Feret Diam.   √(Area·4.0/3.14159): the diameter of the circle of equal area (not a
//                 calliper diameter); the constant is 3.14159.
//   Shape Factor  Area·12.56636 / Perim²
//   Compact       Perim² / Area
//   CM Bin        CalibratePoint(⌊ΣX/N⌋, ⌊Σy/N⌋): the centre of mass truncated to a pixel
//   CM Gray       CalibratePoint(trunc(Σv·x/Σv), trunc(Σv·y/Σv)) on grey images (CM Bin when
//                 Σv = 0; missing when not finite or off the image, and on colour images)
//   Avg Inten     Σv / N on grey images, missing otherwise
//   Axes          chords between boundary pixels: the major axis is the longest chord
//                 (weighted by the integer calibration weights wx, wy), the minor axis the
//                 longest chord whose slope lies in a band around the perpendicular of the
//                 major axis. Lengths are the distance of the calibrated end points; slopes
//                 are AxisAngle(dx·ex, dy·ey) of the pixel end points, in (−90°, +90°]
//                 (a vertical axis is +90°). No axis (equal end points), a minor axis of
//                 length 0 or one parallel to the major axis are missing.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/base/zeroed_allocator.h"
#include "core/image/calibration.h"
#include "core/measure/measure_catalogue.h"
#include "core/measure/measure_options.h"

namespace orvel {

class Dib;
class Prompter;
class WorksheetAccess;
struct ImageRecord;

/// An object's label. 32 bits, so that a count without the provisional-label limit can
/// number every object of any image.
using Label = uint32_t;

/// The label workspace: width × height labels, row 0 = the image's bottom row.
struct CountWorkspace {
    int width = 0, height = 0;
    std::vector<Label, ZeroedAllocator<Label>> labels;
    Label* row(int y) { return labels.data() + static_cast<size_t>(y) * width; }
    const Label* row(int y) const { return labels.data() + static_cast<size_t>(y) * width; }
    Label at(int x, int y) const { return row(y)[x]; }
};

/// A zeroed workspace of the given size, or null when memory runs out.
std::shared_ptr<CountWorkspace> NewLabelWorkspace(int width, int height);

/// One object's statistics. Pixel coordinates are image pixels, y from the bottom row.
struct ObjectRecord {
    int16_t startX = 0, startY = 0;                  ///< first pixel met by the gather scan
    int16_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;  ///< bounding box, inclusive
    int32_t objId = 0;
    uint32_t pixelCount = 0;
    uint64_t sumX = 0, sumY = 0;
    double sumI = 0, sumIX = 0, sumIY = 0;
    uint32_t horizontal = 0, vertical = 0, corners = 0;
    int16_t majX1 = 0, majY1 = 0, majX2 = 0, majY2 = 0;
    int16_t minX1 = 0, minY1 = 0, minX2 = 0, minY2 = 0;
};

/// The objects of the last count; record k describes label k (record 0 is unused).
struct ObjectTable {
    std::vector<ObjectRecord> records;
};

/// Steps added to (horizontal, vertical, corners) by a pixel with neighbour code
/// c = 8·left + 4·above (y + 1) + 2·right + 1·below (y − 1).
struct BoundarySteps {
    uint8_t h, v, c;
};
extern const BoundarySteps kBoundarySteps[16];

/// One row per catalogue entry index, four values each (the shape of the last-values
/// table). Besides the written values, slots the measurement does not write carry pixel
/// positions for labelling: CM Bin [2], [3] = the integer pixel centre of mass; Maj Ax Len
/// [2], [3] and Maj Ax Slope [2], [3] the two major end points; Min Ax Length and Min Ax
/// Slope the same for the minor axis.
using ResultArray = std::array<std::array<double, 4>, 25>;

/// Gathers the object of `label` inside the box into `rec` (box clamped to the image):
/// counts, sums and boundary steps, with neighbours tested against the label. Intensity
/// sums use `table` on 8-bit images only. Cancel: msg::OperationCanceled, `rec` incomplete.
Status GatherObject(const CountWorkspace& ws, int label, const Dib& image,
                    const std::array<double, 256>& table, int xMin, int xMax, int yMin, int yMax,
                    ObjectRecord& rec, Progress& progress);

/// Reusable memory of the axis search.
struct AxisScratch {
    std::vector<int32_t> xs, ys;  ///< the boundary list
    std::vector<int64_t> wx, wy;  ///< weighted coordinates
    std::vector<int> lexOrder;    ///< the distinct points in (y, x) order
    std::vector<int> order, hull, candidates;
    std::vector<std::pair<int64_t, int64_t>> vertices;
    std::vector<uint8_t> mark;
    std::vector<double> proj, sorted;
};

struct AxisOptions {
    bool minor = true;   ///< search the minor axis too
    int sampleFreq = 1;  ///< cap of the sampling steps
    bool noviceWarnings = false;
    bool* slowQuestionAsked =
        nullptr;             ///< the msg::AxisMeasurementSlow question is asked once per run
    bool plainScan = false;  ///< always scan every sampled pair (the reference for checks)
};

/// Finds the axes of object `label` (its record must hold the box). The boundary list holds
/// the object's pixels on the box's bottom row, top row, left column and right column, then
/// every inner pixel with a background 4-neighbour. Pairs (i, j > i) are sampled with outer
/// and inner steps chosen from the list size (capped by `sampleFreq`); the major axis is the
/// first pair of strictly largest (wx·Δx)² + (wy·Δy)² (64-bit); the minor axis the same
/// among chords whose slope lies in the band around the perpendicular of the major axis.
/// Cancel (or No to msg::AxisMeasurementSlow): msg::OperationCanceled.
Status FindObjectAxes(const CountWorkspace& ws, int label, ObjectRecord& rec,
                      const Calibration& cal, const AxisOptions& options, Prompter* prompter,
                      Progress& progress, AxisScratch* scratch = nullptr);

/// The axis search's outer and inner sampling steps (in points) for a boundary list of
/// `coords` coordinates (two per point), each capped at `cap` (at least 1).
void AxisSamplingSteps(int64_t coords, int cap, int* outer, int* inner);

/// Slope angle of a chord of (dx, dy) pixels: atan((dy·ey)/(dx·ex)), in degrees when asked;
/// +90° (π/2) when dx·ex = 0.
double AxisAngle(double dx, double dy, const Calibration& cal, bool degrees);

/// Fills `out` from the record: a copy of the last-values table with the object's features
/// (see the definitions above). N = 0 leaves the copy unchanged. `width` and `height`
/// bound the grey centre of mass.
void ComputeObjectFeatures(const ObjectRecord& rec, ResultArray& out, int objectCount, bool isGray,
                           const Calibration& cal, const MeasureSet& set, bool anglesInDegrees,
                           int width, int height);

/// Writes the selected object measures' values on `row` (across columns, catalogue order),
/// and Tally too when `withTally` (an object measured where the user clicked); the point,
/// slope, angle and line measures do not apply to an object and their cells stay empty.
/// Stops at the first failing write, returned in `*error`. curRow ends one past the row.
int WriteObjectRow(MeasureSet& set, WorksheetAccess& sheet, const ResultArray& values, int row,
                   Status* error, bool withTally = false);

/// The measurement of one object labelled in `image.countWorkspace` (a manual outline or a
/// flood fill): gather inside the box, axes when needed, features, one worksheet row on the
/// next free row (Obj ID = that row + 1), and its labels drawn into the overlays.
Status MeasureSingleObject(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                           const MeasureOptions& options, int label, int xMin, int xMax, int yMin,
                           int yMax, Prompter& prompter, Progress& progress);

}  // namespace orvel
