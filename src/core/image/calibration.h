#pragma once
// The spatial and intensity calibration of an image, and the conversions every readout and
// measurement uses.
//
// Spatial calibration is an affine transform from image pixels (x from the left, y from the
// bottom row) to calibrated coordinates:
//     X = a11·x + a12·y + c1,   Y = a21·x + a22·y + c2.
// The current transform is always the one solved from the three points of column 2.
// Step lengths: ex = √(a11² + a21²) is the calibrated length of one pixel step in x,
// ey = √(a12² + a22²) of one step in y, ed = √(ex² + ey²) of a diagonal step; without
// calibration they are 1, 1 and √2.
//
// Intensity calibration maps each grey level 0 … 255 to a user value through a table of 256
// doubles; without it the value is the grey level itself.

#include <array>
#include <cstdint>
#include <string>

#include "core/base/msg.h"
#include "core/base/status.h"

namespace orvel {

class WorksheetAccess;

/// Spatial modes (the dialog's radio ids).
enum CalibrationMode : int {
    kCalRaw = 159,
    kCalOnePoint = 160,
    kCalTwoPoints = 161,
    kCalThreePoints = 162
};

struct CalPoint {
    int16_t x = 0, y = 0;
    bool operator==(const CalPoint&) const = default;
};
struct CalValue {
    double x = 0, y = 0;
    bool operator==(const CalValue&) const = default;
};

/// Width of each text field of the stored block (the text and its terminating NUL).
inline constexpr int kCalTextField = 40;
/// The default aspect ratio shown before anything has been computed.
inline constexpr double kDefaultAspectRatio = 1.06;

/// The calibration record kept in the image record and written to the CAL side file.
struct Calibration {
    int16_t spatialOn = 0;
    int16_t mode = kCalRaw;
    /// X = a11·x + a12·y + c1, Y = a21·x + a22·y + c2
    double a11 = 0, a12 = 0, c1 = 0, a21 = 0, a22 = 0, c2 = 0;
    /// Pixel points: [point][column]; column 0 one point, 1 two points, 2 three points.
    std::array<std::array<CalPoint, 3>, 3> pixel{};
    std::array<std::array<CalValue, 3>, 3> calibrated{};
    /// Three doubles: 0, the aspect ratio (ex / ey), the default aspect ratio.
    std::array<double, 3> aspect{0.0, 1.0, 1.0};
    std::string lengthUnit;  ///< at most 39 characters
    std::string areaUnit;
    int16_t intensityOn = 0;
    std::array<double, 256> intensity{};
    std::string intensityUnit;

    bool operator==(const Calibration&) const = default;
};

/// The calibration of a new image record: off, raw mode, no units, a zero transform, the
/// three doubles 0, 1.0, 1.0 and the default three points (0, 0), (100, 0), (100, 100) in
/// both tables of column 2; every other point (0, 0).
Calibration DefaultCalibration();

/// Resets `cal` to DefaultCalibration().
void InitCalibrationBlock(Calibration& cal);

/// Calibrated X, Y of pixel (x, y). Returns true when the spatial calibration is off (then
/// X = x, Y = y).
bool CalibratePoint(const Calibration& cal, double x, double y, double* X, double* Y);

/// The calibrated distance between two pixels (the pixel distance while off): the Old
/// Distance of two-point rescaling.
double CalibratedDistance(const Calibration& cal, CalPoint a, CalPoint b);

struct StepLengths {
    double ex = 1, ey = 1, ed = 1.4142135623730951;
};
/// ex, ey and ed of the current calibration (1, 1, √2 when it is off).
StepLengths CalibrationSteps(const Calibration& cal);

/// nx·ex + ny·ey + nd·ed; uncalibrated (nx + ny) + nd·√2. Counts are 64-bit so long paths do
/// not wrap.
double CalibrateSteps(const Calibration& cal, int64_t nx, int64_t ny, int64_t nd);

/// Solves the transform that maps the three pixel points of column 2 exactly onto their
/// calibrated points and turns the calibration on, setting the aspect ratio ex / ey.
/// Fails with msg::PointsColinear when the pixel points are colinear or the linear part is
/// singular, and msg::HardwareDistanceNearZero when a pixel step has (almost) no calibrated length.
/// The tests are relative to the size of the coordinates, so a calibration of nanometres per pixel
/// expressed in metres works. On failure the calibration is left off and the transform as it was.
Status SolveThreePoint(Calibration& cal);

/// The inputs of the calibration dialog's modes.
struct CalibrationEdit {
    CalValue oldPoint;       ///< one point: the old calibrated coordinates of the clicked pixel
    CalValue newPoint;       ///< one point: the wanted coordinates ("New Coord.")
    double oldDistance = 0;  ///< two points: the old calibrated distance
    double newDistance = 0;  ///< two points: the wanted distance
};

/// Applies `mode` as the dialog's OK does:
/// - raw: every point table back to its defaults, solved (the identity), then off;
/// - one point: translate the calibrated points of column 2 by newPoint − oldPoint, solve;
/// - two points: scale all six coefficients (offsets too) by newDistance / oldDistance,
///   recompute column 2's calibrated points, solve (a new distance ≤ 0 is refused with
///   msg::InvalidDistance; an old distance below 1e-15 keeps the current calibration with
///   msg::HardwareDistanceTooClose);
/// - three points: solve.
/// The mode is stored in the record. On failure `cal` is unchanged.
Status ApplyCalibrationMode(Calibration& cal, int mode, const CalibrationEdit& edit = {});

/// The unit label of a measurement's column: the length unit for distances, the area unit
/// for areas; empty while the spatial calibration is off.
std::string LengthUnitLabel(const Calibration& cal);
std::string AreaUnitLabel(const Calibration& cal);
/// The intensity unit; empty while the intensity calibration is off.
std::string IntensityUnitLabel(const Calibration& cal);

}  // namespace orvel
