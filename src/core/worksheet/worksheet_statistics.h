#pragma once
// Per-column statistics of the worksheet, over the number cells of a column.
//
// count: number cells; missing: rows above the column's last used row that hold no number
// (empty or text cells, "Undefined" among them); mean: arithmetic mean; sd: sample standard
// deviation (divisor count − 1); se: standard error of the mean, sd / √count; min, max, sum;
// median: the middle value, or the mean of the two middle values for an even count. A value
// that needs more numbers than the column has (everything at count 0, sd and se at count 1)
// is NaN.

#include <vector>

#include "core/worksheet/worksheet.h"

namespace orvel {

struct ColumnStatistics {
    int column = 0;  ///< 0-based
    long count = 0;
    long missing = 0;
    double mean, sd, se, min, max, sum, median;
};

ColumnStatistics ComputeColumnStatistics(const Worksheet& sheet, int column);
/// One entry per column that holds a cell, ascending.
std::vector<ColumnStatistics> ComputeWorksheetStatistics(const Worksheet& sheet);

}  // namespace orvel
