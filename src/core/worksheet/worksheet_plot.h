#pragma once
// The data behind the worksheet plot: the points of a curve and its regression line.

#include <optional>
#include <string>
#include <vector>

#include "core/worksheet/worksheet.h"

namespace orvel {

struct PlotPoint {
    double x, y;
};

struct PlotCurveOptions {
    int yColumn = 0;             ///< 0-based
    std::optional<int> xColumn;  ///< 0-based; none = Y versus the row number (1-based)
    bool logX = false;           ///< points with x ≤ 0 are left out
    bool logY = false;           ///< points with y ≤ 0 are left out
};

/// The points of rows in which both coordinates are finite numbers (and positive on a
/// logarithmic axis), in row order.
std::vector<PlotPoint> BuildPlotCurve(const Worksheet& sheet, const PlotCurveOptions& options);

/// Least-squares line y = intercept + slope · x (in the plotted values; on a logarithmic
/// axis the fit is still in the data values). Needs two points with different x.
struct LinearFit {
    double intercept = 0, slope = 0, r2 = 0;
};
std::optional<LinearFit> FitLine(const std::vector<PlotPoint>& points);
/// "y = 1.5 + 2x" in `digits` significant digits.
std::string FitEquation(const LinearFit& fit, int digits = 4);

}  // namespace orvel
