#pragma once
// What the measuring commands share: the feature list, writing the results table and the
// messages shown during a measurement.

#include <string>

#include "core/image/calibration.h"
#include "core/measure/measure_catalogue.h"
#include "core/pipeline/step_options.h"  // MeasurementCsv, the table the commands write
#include "core/worksheet/worksheet.h"

namespace orvel::cli {

/// The measurements named in `list` (comma-separated kebab-case names, or "all" for every
/// object measurement of the automatic count in catalogue order), at consecutive worksheet
/// columns from column 1 in the order given; a repeated name keeps its first place. An
/// unknown name is a usage error.
MeasureSet SelectFeatures(const std::string& list);

/// Writes `text` to `path`, or to standard output for "-".
Status WriteText(const std::string& path, const std::string& text);

/// Loads the calibration named by `path` (empty: the defaults).
Status LoadCalibrationOption(const std::string& path, Calibration* cal);

}  // namespace orvel::cli
