#pragma once
// Minimum-distance classification of worksheet rows into two to four classes.
//
// Each class's training rows give, per feature column, a mean m and a spread s (the sample
// standard deviation, computed from the sum of squared deviations; a single row, or a
// spread that is not finite or below 1e-15, counts as 1). A data row r goes to the used
// class k of smallest D[k] = Σ over used features ((v[r][f] − m[k][f]) / s[k][f])²; on
// equal distances the lower class number wins.

#include <array>

#include "core/base/msg.h"
#include "core/base/status.h"

namespace orvel {

class WorksheetAccess;

/// Rows and columns as the user types them: 1-based, 0 = unused.
struct ClassifyParams {
    std::array<int, 4> trainStart{1, 2, 0, 0};  ///< first training row of classes 1 … 4
    std::array<int, 4> trainEnd{1, 2, 0, 0};    ///< last training row (0: the start row)
    std::array<int, 3> feature{3, 0, 0};        ///< feature columns (feature 1 always used)
    int dataStart = 1, dataEnd = 2;
    int resultsColumn = 26;
};

/// The dialog's field checks: row ranges (msg::InvalidColumnOrRange: not a range inside the sheet's
/// rows, or the second below the first) and columns (msg::InvalidColumnNumber) against the sheet's
/// columns.
/// `*focus` is the class (0 … 3), 4 for the data rows, 5 … 7 for features, 8 for the results
/// column.
Status CheckClassifyFields(const ClassifyParams& p, int sheetRows, int sheetColumns,
                           int* focus = nullptr);

/// Classifies the data rows and writes each row's class number (1 … 4) into the results
/// column. Fewer than two used classes: msg::NeedTwoClasses; no feature: msg::NeedOneFeature; a
/// training or data cell that holds no number: msg::InvalidFeatureValue naming its row and column.
/// Nothing is written on any failure. A failed write is returned.
Status ClassifyRows(WorksheetAccess& sheet, const ClassifyParams& params);

}  // namespace orvel
