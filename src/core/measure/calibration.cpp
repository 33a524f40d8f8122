/*
 * Builds the starting calibration record; its default points go into column 2, the three-point
 * column, of both tables.
 */
#include "measure/calibration.h"

namespace orvel {

Calibration DefaultCalibration() {
    Calibration c;
    const int16_t px[3][2] = {{0, 0}, {100, 0}, {100, 100}};
    for (int i = 0; i < 3; ++i) {
        c.pixel[i][2] = {px[i][0], px[i][1]};
        c.calibrated[i][2] = {static_cast<double>(px[i][0]), static_cast<double>(px[i][1])};
    }
    return c;
}

}  // namespace orvel
