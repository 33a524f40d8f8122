#pragma once
// The spatial and intensity calibration block of an image.

#include <array>
#include <cstdint>
#include <string>

namespace orvel {

/// Spatial modes (the dialog's radio ids).
enum CalibrationMode : int { kCalRaw = 159, kCalOnePoint = 160, kCalTwoPoints = 161, kCalThreePoints = 162 };

struct CalPoint {
    int16_t x = 0, y = 0;
};
struct CalValue {
    double x = 0, y = 0;
};

/// The calibration record kept in the image record and written to the CAL side file.
struct Calibration {
    int16_t spatialOn = 0;
    int16_t mode = kCalRaw;
    /// X = a11·x + a12·y + c1, Y = a21·x + a22·y + c2
    double a11 = 0, a12 = 0, c1 = 0, a21 = 0, a22 = 0, c2 = 0;
    /// Pixel points: [point][column]; column 0 one point, 1 two points, 2 three points.
    std::array<std::array<CalPoint, 3>, 3> pixel{};
    std::array<std::array<CalValue, 3>, 3> calibrated{};
    /// Three doubles: 0, the aspect ratio, the default aspect ratio.
    std::array<double, 3> aspect{0.0, 1.0, 1.0};
    std::string lengthUnit;  ///< at most 39 characters
    std::string areaUnit;
    int16_t intensityOn = 0;
    std::array<double, 256> intensity{};
    std::string intensityUnit;
};

}  // namespace orvel

namespace orvel {
/// The calibration of a new image record: off, raw mode, no units, and the default three
/// points (0, 0), (100, 0), (100, 100) in both tables.
Calibration DefaultCalibration();
}  // namespace orvel
