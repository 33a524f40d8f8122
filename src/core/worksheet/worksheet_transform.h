#pragma once
// Transforms: equations over worksheet columns, on muParser.
//
// A program is one or more statements separated by ";" or line breaks ("#" starts a comment
// that runs to the end of the line). Each statement assigns to a whole column or to one cell:
//   col(3) = col(1) / col(2)
//   cell(4, 1) = mean(col(1)) + 2 * sd(col(1))
// Columns and rows count from 1. On the right side:
//   col(n)           the value of column n in the row being computed;
//   cell(c, r)       the value of one cell;
//   row              the row number being computed (1-based);
//   mean, sd, se, count, missing, median, sum, min, max applied to col(n) alone: that
//                    statistic of the whole column (see worksheet_statistics.h); min, max
//                    and sum with other arguments are the usual functions of their
//                    arguments;
//   the functions, operators and constants of muParser (sin, cos, tan, asin, acos, atan,
//                    sinh, cosh, tanh, asinh, acosh, atanh, log2, log10, log, ln, exp, sqrt,
//                    sign, rint, abs, avg, _pi, _e, ?:, ^, comparisons and logic).
// "col(t) = …" computes the rows 1 … the longest column the right side uses (the sheet's
// longest column when it uses none) and replaces column t with them; a row in which a used
// cell holds no number gives an empty cell, a NaN result the text "Undefined".
// "cell(c, r) = …" computes the right side in row r.
// Statements run in order and see the results of the earlier ones. When a statement fails
// nothing at all is written, and the error names the statement (1-based, counting non-empty
// statements) and the character position inside it (1-based).

#include <string>
#include <string_view>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/worksheet/worksheet.h"

namespace orvel {

struct TransformError {
    int statement = 0;  ///< 1-based
    int position = 0;   ///< 1-based, inside the statement
    std::string message;
};

/// Runs `program` on `sheet`. A failure gives msg::Warning "Warning: %s" with
/// "Statement N, position P: …" (and fills *error); Cancel gives Status::Cancelled(). In both
/// cases the sheet is unchanged.
Status RunTransform(Worksheet& sheet, std::string_view program, TransformError* error,
                    Progress& progress);
Status RunTransform(Worksheet& sheet, std::string_view program, TransformError* error = nullptr);

}  // namespace orvel
