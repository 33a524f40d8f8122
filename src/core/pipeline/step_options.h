#pragma once
// The option values that orvel-cli's commands and pipeline steps share: grey-level ranges,
// filter and cellular-logic kind names, measurement lists and calibration points. Each parser
// returns an empty string on success, otherwise a one-line text naming the option, so the
// batch tool can report it as a usage error and the pipeline parser with its line and column.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/calibration.h"
#include "core/measure/measure_catalogue.h"
#include "core/overlay/binary_filters.h"
#include "core/overlay/threshold.h"
#include "core/process/gray_filters.h"

namespace orvel {

class WorksheetAccess;

/// A whole decimal number in lo … hi; `what` names the option in the error.
std::string ParseWholeNumber(std::string_view text, std::string_view what, long lo, long hi,
                             long* out);
/// A finite real number.
std::string ParseRealNumber(std::string_view text, std::string_view what, double* out);

/// "LO-HI[,LO-HI…]", each end 0 … 255 and LO ≤ HI.
std::string ParseThresholdRanges(std::string_view text, RangeList* out);
/// The inverse, as a threshold step writes it.
std::string FormatThresholdRanges(const RangeList& ranges);

/// The cellular-logic filter kinds by their kebab-case names.
std::optional<BinaryFilterKind> BinaryFilterKindByName(std::string_view name);
const char* BinaryFilterKindName(BinaryFilterKind kind);

/// The grey filters by their kebab-case names: an index of the filter table, or −1.
int GrayFilterIndexByName(std::string_view name);
/// The name of a filter table index (empty outside the table).
const char* GrayFilterName(int index);

/// The optional settings of a grey filter run, as typed.
struct GrayFilterOptions {
    std::optional<std::string> iterations, rank, divisor, offset, kernel;
};
/// Builds the filter `name` from the initial table with `options` applied through the
/// dialog's own checks. A usage error (unknown kind, an option the kind does not take, a bad
/// kernel) is returned as text; a value the dialog refuses as `*refused`.
std::string MakeGrayFilter(std::string_view name, const GrayFilterOptions& options, GrayFilter* out,
                           Status* refused);

/// The measurements named in `list` (comma-separated kebab-case names, or "all" for every
/// object measurement of the automatic count), selected in catalogue order at consecutive
/// worksheet columns from column 0.
std::string SelectMeasureFeatures(std::string_view list, MeasureSet* out);
/// The column names of a selection: the measurement, its value suffix and, when calibrated,
/// its unit in parentheses.
std::vector<std::string> MeasureColumnNames(const MeasureSet& set, const Calibration& cal);
/// One row of the selected columns from `sheet` (nullopt for a missing value).
std::vector<std::optional<double>> MeasureRowValues(const MeasureSet& set,
                                                    const WorksheetAccess& sheet, int row);
/// The selected columns of rows 0 … rows − 1 as CSV text: the column names, then one line a
/// row, each value in its shortest exact form and a missing value empty. Rows are formatted
/// in blocks on every thread, so `sheet` is only read, never written, while this runs.
std::string MeasurementCsv(const MeasureSet& set, const Calibration& cal,
                           const WorksheetAccess& sheet, int rows);

/// What builds a calibration: three "X,Y=U,V" points (or none), units and "G=V" intensity
/// pairs (none, two, or more).
struct CalibrationOptions {
    std::vector<std::string> points;
    std::optional<std::string> lengthUnit, areaUnit, intensityUnit;
    std::vector<std::string> intensity;
};
/// A new calibration from `options`; a usage error is returned as text, a failure of the
/// calibration itself (colinear points, a flat intensity table) as `*refused`.
std::string MakeCalibration(const CalibrationOptions& options, Calibration* out, Status* refused);

}  // namespace orvel
