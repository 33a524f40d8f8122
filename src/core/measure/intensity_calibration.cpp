/*
 * Builds and applies the 256-entry table that turns grey levels into user intensities. The table
 * comes either from the line through two points or from worksheet columns whose gaps CompleteTable
 * fills. Both routes finish their checks before they touch the calibration and switch it on last,
 * so a refused input leaves the old one in force. Readers go through the lookup or the effective
 * table, which give plain grey levels while the calibration is off.
 */
#include "core/measure/intensity_calibration.h"

#include <cmath>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/image/image_record.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

double CalibrateIntensity(const Calibration& cal, double v) {
    if (!cal.intensityOn) return v;
    // Written as a negated range test so that NaN, which fails both comparisons, also gives the
    // missing value.
    if (!(v >= 0.0 && v <= 255.0)) return MissingValue();
    const int g = static_cast<int>(v + 0.5);
    return cal.intensity[g > 255 ? 255 : g];
}

std::array<double, 256> EffectiveIntensityTable(const Calibration& cal) {
    if (cal.intensityOn) return cal.intensity;
    std::array<double, 256> t{};
    for (int g = 0; g < 256; ++g) t[g] = g;
    return t;
}

double LinearThrough(double x1, double y1, double x2, double y2, double x, Status* error) {
    // Compared exactly, as only equal x values would divide by zero; a caller that passes no error
    // pointer just sees 0.
    if (x1 == x2) {
        if (error) *error = Status(msg::InternalError, MessageText(msg::ReferencePointsSameX));
        return 0.0;
    }
    const double g = (y2 - y1) / (x2 - x1);
    return x * g + (y1 - x1 * g);
}

Status CompleteTable(std::array<double, 256>& table, std::array<bool, 256>& defined) {
    int first = -1, second = -1, count = 0;
    for (int g = 0; g < 256; ++g)
        if (defined[g]) {
            ++count;
            if (first < 0)
                first = g;
            else if (second < 0)
                second = g;
        }
    if (count < 2) return Status(msg::InternalError, MessageText(msg::UnexpectedValue));
    // Both ends are settled before the gaps, so that each gap has a defined neighbour on either
    // side. With only 50 → 10 and 100 → 20 given, the slope is 0.2, entry 0 becomes 0 and entry
    // 255 becomes 51.
    if (!defined[0]) {
        table[0] = LinearThrough(first, table[first], second, table[second], 0);
        defined[0] = true;
    }
    if (!defined[255]) {
        int hi = -1, lo = -1;
        // Walks down from 254: the first hit is the upper point, the second the lower one. Two or
        // more entries are defined by the check above, so both are found.
        for (int g = 254; g >= 0 && lo < 0; --g)
            if (defined[g]) (hi < 0 ? hi : lo) = g;
        table[255] = LinearThrough(lo, table[lo], hi, table[hi], 255);
        defined[255] = true;
    }
    int prev = 0;
    for (int g = 1; g < 256; ++g) {
        if (!defined[g]) continue;
        for (int k = prev + 1; k < g; ++k) {
            table[k] = LinearThrough(prev, table[prev], g, table[g], k);
            defined[k] = true;
        }
        prev = g;
    }
    return {};
}

Status TwoPointIntensityCalibration(Calibration& cal, int g1, double c1, int g2, double c2) {
    if (g1 == g2) return Status(msg::SamePixelIntensities);
    if (c1 == c2 || !std::isfinite(c1) || !std::isfinite(c2))
        return Status(msg::SameUserIntensities);
    if (g1 < 0 || g1 > 255 || g2 < 0 || g2 > 255) return Status(msg::InvalidPixelIntensity);
    // For 0 → 0 and 200 → 100 the slope is 0.5 and the offset 0, so level 255 gets 127.5, beyond
    // both given values.
    const double s = (c1 - c2) / (g1 - g2);
    const double o = c1 - g1 * s;
    for (int g = 0; g < 256; ++g) cal.intensity[g] = g * s + o;
    cal.intensityOn = 1;
    return {};
}

Status ManyPointIntensityCalibration(Calibration& cal, const WorksheetAccess& sheet,
                                     int pixelColumn, int userColumn) {
    if (pixelColumn < 0 || pixelColumn >= sheet.columnCount())
        return Status(msg::InvalidPixelIntensityColumn);
    if (userColumn < 0 || userColumn >= sheet.columnCount())
        return Status(msg::InvalidUserIntensityColumn);
    if (pixelColumn == userColumn) return Status(msg::SameIntensityColumns);
    const int rows = sheet.ColumnUsedRows(pixelColumn);
    if (rows != sheet.ColumnUsedRows(userColumn)) return Status(msg::IntensityColumnsDiffer);
    if (rows < 2)
        return Status(msg::TwoCalibrationPointsNeeded,
                      MessageArg::List({pixelColumn + 1, userColumn + 1}));
    // Filled apart from cal, so that a bad cell further down leaves the calibration as it was.
    std::array<double, 256> table{};
    std::array<bool, 256> defined{};
    int distinct = 0;
    for (int r = 0; r < rows; ++r) {
        bool isNum = false;
        const double p = sheet.GetWorksheetValue(r, pixelColumn, &isNum);
        if (!isNum || !(p >= 0.0 && p <= 255.0))
            return Status(msg::InvalidPixelIntensityCell,
                          MessageArg::List({r + 1, pixelColumn + 1}));
        const double u = sheet.GetWorksheetValue(r, userColumn, &isNum);
        if (!isNum || !std::isfinite(u))
            return Status(msg::InvalidUserIntensityCell, MessageArg::List({r + 1, userColumn + 1}));
        // The range check above keeps the index within 0 to 255 after truncation.
        const int g = static_cast<int>(p);
        if (!defined[g]) ++distinct;
        table[g] = u;
        defined[g] = true;
    }
    // Rows alone do not suffice: 7.2 and 7.9 both land on level 7 and give no line.
    if (distinct < 2) return Status(msg::UncalibratedIntensitiesSame, pixelColumn + 1);
    if (Status s = CompleteTable(table, defined); !s) return s;
    cal.intensity = table;
    cal.intensityOn = 1;
    return {};
}

bool StoreCalibration(ImageRecord& image, const Calibration& cal) {
    // Storing an equal calibration must not mark the image as modified.
    if (image.calibration == cal) return false;
    image.calibration = cal;
    image.modified = 1;
    return true;
}

}  // namespace orvel
