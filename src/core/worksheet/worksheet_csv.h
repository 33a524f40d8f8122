#pragma once
// Worksheet ↔ CSV, for other spreadsheets and scripts.
//
// Export: a header line with each column's title (or "Column N" for an untitled column N,
// 1-based), then one line per row up to the longest column; every column from the first to
// the last used one appears. Numbers are written in their shortest round-trip form with "."
// as the decimal point, empty cells as empty fields; a text cell is quoted when it contains a
// comma, a quote, a line break or leading/trailing blanks, or would otherwise read back as a
// number or as nothing.
// Import reads the same: a quoted field is always text, an unquoted field is a number when it
// is one as a whole (blanks around it allowed) and text otherwise, an empty field is an empty
// cell. The first line gives the titles ("Column N" in its own place gives none) unless it
// holds only numbers: then it is the first row, as from a sheet exported without titles.

#include <string>
#include <string_view>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/worksheet/worksheet.h"

namespace orvel {

struct CsvOptions {
    /// Export: write the titles line. Import: a first line that is not all numbers holds
    /// the titles.
    bool header = true;
    char separator = ',';
};

std::string EncodeCsv(const Worksheet& sheet, const CsvOptions& options = {});
/// Reads `text` into `sheet` (cells and titles; the format stays). A row or column beyond
/// the sheet, or an unterminated quote, gives msg::PlainText "%s" naming the line, and `sheet` is
/// unchanged.
Status DecodeCsv(std::string_view text, Worksheet& sheet, const CsvOptions& options = {});

/// The shortest text that reads back as exactly `value`.
std::string ShortestReal(double value);

}  // namespace orvel
