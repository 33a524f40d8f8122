/*
 * Formats the status text for one image pixel. CursorReadoutText first handles a point off the
 * image, then a 24-bit image, each with its own fixed line; for the rest it joins position and
 * intensity parts according to which calibrations are on. Colours come from CursorWindowAverage,
 * and calibrated values are written by ReadoutNumber.
 */
#include "core/measure/cursor_readout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/image/calibration.h"
#include "core/measure/intensity_calibration.h"

namespace orvel {

std::string ReadoutNumber(double v) {
    if (!std::isfinite(v)) return "";
    // Rounding to whole thousandths before splitting carries into the integer part: 1.9996 becomes
    // 2000 and prints as 0002.000. The sign is dropped when nothing is left after rounding, so
    // −0.0004 prints as 0000.000.
    const long long thousandths = std::llround(std::fabs(v) * 1000.0);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%4.4lld.%3.3lld", v < 0 && thousandths ? "-" : "",
                  thousandths / 1000, thousandths % 1000);
    return buf;
}

std::string CursorReadoutText(const ImageRecord& r, IntPoint p, bool onImage, bool displayUnCal,
                              CursorWindow window) {
    char buf[256];
    if (!onImage || r.image.null()) {
        std::snprintf(buf, sizeof buf,
                      "Cursor location (X: %3.3d  Y: %3.3d) is outside of the image (Image "
                      "dimensions: %d x %d)",
                      p.x, p.y, r.width, r.height);
        return buf;
    }
    const Calibration& cal = r.calibration;
    double cx = p.x, cy = p.y;
    CalibratePoint(cal, p.x, p.y, &cx, &cy);
    const int bits = r.image.bitCount();
    const CursorAverage avg = CursorWindowAverage(r, p.x, p.y, window);
    if (bits == 24) {
        std::snprintf(buf, sizeof buf,
                      "24 Bits/Pixel, RGB: (%d,%d,%d)  Loc: (%5.3lf,%5.3lf) [%d,%d]", avg.red,
                      avg.green, avg.blue, cx, cy, p.x, p.y);
        return buf;
    }
    std::string line;
    // The uncalibrated position is the fallback, so at least one position part is present whatever
    // the settings.
    if (!cal.spatialOn || displayUnCal) {
        std::snprintf(buf, sizeof buf, "Uncal. X: %3.3d   Y: %3.3d   ", p.x, p.y);
        line += buf;
    }
    if (cal.spatialOn)
        line += "Cal. X: " + ReadoutNumber(cx) + "   Y: " + ReadoutNumber(cy) + "   ";
    // Other depths, or a window without a usable pixel, end with the position alone.
    if (bits != 8 || !avg.found) return line;
    if (!DibIsGray(r.image)) {
        std::snprintf(buf, sizeof buf, "Inten R: %3.3d   G: %3.3d   B: %3.3d   ", avg.red,
                      avg.green, avg.blue);
        return line + buf;
    }
    // On a grey image the red mean stands for the grey level.
    if (!cal.intensityOn || displayUnCal) {
        std::snprintf(buf, sizeof buf, "Uncal. Inten: %3.3d   ", avg.red);
        line += buf;
    }
    if (cal.intensityOn) line += "Cal. Inten: " + ReadoutNumber(avg.calibrated) + "   ";
    return line;
}

}  // namespace orvel
