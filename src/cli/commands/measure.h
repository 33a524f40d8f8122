#pragma once
// What the measuring commands share: the feature list, the results table and the messages
// shown during a measurement.

#include <string>

#include "core/image/calibration.h"
#include "core/measure/measure_catalogue.h"
#include "core/worksheet/worksheet.h"

namespace orvel::cli {

/// The measurements named in `list` (comma-separated kebab-case names, or "all" for every
/// object measurement of the automatic count in catalogue order), at consecutive worksheet
/// columns from column 1 in the order given; a repeated name keeps its first place. An
/// unknown name is a usage error.
MeasureSet SelectFeatures(const std::string& list);

/// CSV of rows 0 … rows − 1 of the selected columns in worksheet column order: a header naming each
/// value (the measurement, its value suffix and, when calibrated, its unit in parentheses), then
/// one line per row; a missing value is an empty field.
std::string MeasurementCsv(const MeasureSet& set, const Calibration& cal,
                           const WorksheetAccess& sheet, int rows);

/// Writes `text` to `path`, or to standard output for "-".
Status WriteText(const std::string& path, const std::string& text);

/// Loads the calibration named by `path` (empty: the defaults).
Status LoadCalibrationOption(const std::string& path, Calibration* cal);

}  // namespace orvel::cli
