#pragma once
// Intensity calibration: grey level 0 … 255 → user value through the 256-entry table of the
// calibration record.

#include <array>

#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/image/calibration.h"

namespace orvel {

class WorksheetAccess;
struct ImageRecord;

/// The calibrated value of grey level `v`: `v` itself while the intensity calibration is
/// off; otherwise table[trunc(v + 0.5)] for 0 ≤ v ≤ 255 (rounded to the nearest level) and
/// the missing value for anything else.
double CalibrateIntensity(const Calibration& cal, double v);

/// The table that intensity sums use: the record's table while the calibration is on, else
/// the identity 0, 1 … 255. The record itself is never changed.
std::array<double, 256> EffectiveIntensityTable(const Calibration& cal);

/// y1 + (x − x1)·(y2 − y1)/(x2 − x1), computed as x·g + (y1 − x1·g), g = (y2 − y1)/(x2 − x1).
/// Equal x1 and x2 give 0 and `*error` = msg::InternalError with the text of
/// msg::ReferencePointsSameX.
double LinearThrough(double x1, double y1, double x2, double y2, double x, Status* error = nullptr);

/// Completes a table of which only the entries marked in `defined` are set: entry 0 by
/// extrapolating through the first two defined entries, entry 255 through the last two,
/// every gap by the line through its two neighbours (piecewise linear). Fewer than two
/// defined entries: msg::InternalError with the text of msg::UnexpectedValue, the table unchanged.
Status CompleteTable(std::array<double, 256>& table, std::array<bool, 256>& defined);

/// Two points (g1 → c1), (g2 → c2): table[g] = g·s + o with s = (c1 − c2)/(g1 − g2),
/// o = c1 − g1·s, no clamping; the intensity calibration is turned on. Refuses, in this
/// order, equal levels (msg::SamePixelIntensities), equal values (msg::SameUserIntensities) and
/// levels outside 0 … 255 (msg::InvalidPixelIntensity).
Status TwoPointIntensityCalibration(Calibration& cal, int g1, double c1, int g2, double c2);

/// Many points from two worksheet columns (0-based): pixel levels in `pixelColumn`, user
/// values in `userColumn`, read from row 0 down. Each level is truncated to an integer
/// (7.6 → 7; a later row with the same level wins) and the table completed piecewise
/// linearly. Validation, in order: msg::InvalidPixelIntensityColumn /
/// msg::InvalidUserIntensityColumn bad columns, msg::SameIntensityColumns same column,
/// msg::IntensityColumnsDiffer different used lengths, msg::TwoCalibrationPointsNeeded fewer than
/// two rows, msg::InvalidPixelIntensityCell a level that is not a number in 0 … 255 (argument: row,
/// column, 1-based), msg::InvalidUserIntensityCell a user value that is not a number,
/// msg::UncalibratedIntensitiesSame fewer than two distinct truncated levels. On failure `cal` is
/// unchanged.
Status ManyPointIntensityCalibration(Calibration& cal, const WorksheetAccess& sheet,
                                     int pixelColumn, int userColumn);

/// Stores `cal` as the image's calibration; a block that differs marks the image modified.
/// Returns whether it changed.
bool StoreCalibration(ImageRecord& image, const Calibration& cal);

}  // namespace orvel
