/*
 * Gathers the numbers of a column into a scratch vector and computes its statistics from that
 * copy. The sheet-wide function repeats this for each column in use.
 */
#include "core/worksheet/worksheet_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvel {

namespace {

// Reorders v while finding the median, so the caller must pass a vector it no longer needs in row
// order.
ColumnStatistics FromValues(int column, std::vector<double>& v, int usedRows) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    ColumnStatistics s{column,
                       static_cast<long>(v.size()),
                       static_cast<long>(usedRows) - static_cast<long>(v.size()),
                       nan,
                       nan,
                       nan,
                       nan,
                       nan,
                       nan,
                       nan};
    const size_t n = v.size();
    // With no numbers, count is 0, missing equals the used rows and the other statistics stay NaN.
    if (n == 0) return s;
    double sum = 0, lo = v[0], hi = v[0];
    for (double x : v) {
        sum += x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    s.sum = sum;
    s.min = lo;
    s.max = hi;
    s.mean = sum / static_cast<double>(n);
    if (n > 1) {
        // Two passes: squared deviations from the mean stay accurate for data far from 0.
        double ss = 0, comp = 0;
        for (double x : v) {
            ss += (x - s.mean) * (x - s.mean);
            comp += x - s.mean;
        }
        // In exact arithmetic comp is zero; subtracting its square over n removes the rounding
        // error left in the mean.
        const double var = (ss - comp * comp / static_cast<double>(n)) / static_cast<double>(n - 1);
        s.sd = std::sqrt(std::max(var, 0.0));
        s.se = s.sd / std::sqrt(static_cast<double>(n));
    }
    const size_t mid = n / 2;
    // Afterwards v[mid] is the value sorting would put there, with nothing larger before it. For
    // {4, 1, 3, 2} mid is 2 and upper is 3; the largest of the front half is 2, so the median is
    // 2.5.
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    const double upper = v[mid];
    if (n % 2) {
        s.median = upper;
    } else {
        const double lower =
            *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
        s.median = lower + (upper - lower) / 2;
    }
    return s;
}

}  // namespace

ColumnStatistics ComputeColumnStatistics(const Worksheet& sheet, int column) {
    std::vector<double> values;
    // A column that is not found leaves values empty and takes the count 0 path.
    if (const SheetColumn* col = sheet.FindColumn(column)) {
        values.reserve(col->cellCount());
        col->ForEachNumber([&](int, double v) { values.push_back(v); });
    }
    return FromValues(column, values, sheet.ColumnUsedRows(column));
}

std::vector<ColumnStatistics> ComputeWorksheetStatistics(const Worksheet& sheet) {
    std::vector<ColumnStatistics> out;
    for (int c : sheet.ColumnsInUse()) out.push_back(ComputeColumnStatistics(sheet, c));
    return out;
}

}  // namespace orvel
