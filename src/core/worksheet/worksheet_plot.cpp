/*
 * Turns worksheet columns into plot points and fits a straight line through them. The y column
 * drives the walk, and a row is dropped as soon as one of its coordinates is unusable; the fit
 * takes the resulting points and its result can be formatted as an equation.
 */
#include "core/worksheet/worksheet_plot.h"

#include <cmath>
#include <cstdio>

namespace orvel {

std::vector<PlotPoint> BuildPlotCurve(const Worksheet& sheet, const PlotCurveOptions& o) {
    std::vector<PlotPoint> out;
    const SheetColumn* ys = sheet.FindColumn(o.yColumn);
    if (!ys) return out;
    ys->ForEachNumber([&](int row, double y) {
        if (!std::isfinite(y)) return;
        // Row index 0 plots at x = 1 when there is no x column.
        double x = row + 1;
        if (o.xColumn) {
            bool number = false;
            x = sheet.GetWorksheetValue(row, *o.xColumn, &number);
            if (!number || !std::isfinite(x)) return;
        }
        if ((o.logX && x <= 0) || (o.logY && y <= 0)) return;
        out.push_back({x, y});
    });
    return out;
}

std::optional<LinearFit> FitLine(const std::vector<PlotPoint>& p) {
    const size_t n = p.size();
    if (n < 2) return std::nullopt;
    double mx = 0, my = 0;
    for (const PlotPoint& q : p) {
        mx += q.x;
        my += q.y;
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0, sxy = 0, syy = 0;
    for (const PlotPoint& q : p) {
        sxx += (q.x - mx) * (q.x - mx);
        sxy += (q.x - mx) * (q.y - my);
        syy += (q.y - my) * (q.y - my);
    }
    // Equal x values give no slope and would divide by zero.
    if (sxx <= 0) return std::nullopt;
    LinearFit f;
    f.slope = sxy / sxx;
    f.intercept = my - f.slope * mx;
    // Points (1,2), (2,4), (3,6) give sxx 2, sxy 4, syy 8, so slope 2 and r2 16/16 = 1. A flat
    // line has syy 0 and counts as a perfect fit.
    f.r2 = syy > 0 ? (sxy * sxy) / (sxx * syy) : 1.0;
    return f;
}

std::string FitEquation(const LinearFit& fit, int digits) {
    char buf[128];
    // The sign is printed apart from the magnitude, giving "- 2x" rather than "+ -2x".
    std::snprintf(buf, sizeof buf, "y = %.*g %c %.*gx", digits, fit.intercept,
                  fit.slope < 0 ? '-' : '+', digits, std::fabs(fit.slope));
    return buf;
}

}  // namespace orvel
