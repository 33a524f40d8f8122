/*
 * Converts between cells and tab-separated text, and applies pasted text or a deletion to a
 * rectangle of the sheet. Copying renders each cell through CellToText; pasting splits the text
 * into rows, checks the target, makes room if needed and passes each field through CellFromText.
 * The sheet's insert mode decides whether paste and delete move cells or work in place.
 */
#include "core/worksheet/worksheet_edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/base/csv.h"
#include "core/worksheet/worksheet_csv.h"

namespace orvel {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::vector<std::string>> SplitClipboardText(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    CsvReader reader(text, kClipboardText);
    std::vector<CsvField> fields;
    while (reader.Next(fields)) {
        auto& row = rows.emplace_back();
        for (auto& f : fields) row.push_back(std::move(f.text));
    }
    return rows;
}

}  // namespace

Cell CellFromText(std::string_view text) {
    const std::string_view t = Trim(text);
    if (t.empty()) return {};
    std::string_view n = t;
    // std::from_chars accepts no leading plus sign.
    if (n.front() == '+') n.remove_prefix(1);
    double v;
    const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
    // The number must use up the whole trimmed text: " +12 " gives 12, while "12a", "nan" and the
    // out-of-range "1e999" stay text, with their original blanks.
    if (ec == std::errc() && end == n.data() + n.size() && !std::isnan(v)) return v;
    return std::string(text);
}

std::string CellToText(const Cell& cell) {
    if (const double* d = std::get_if<double>(&cell)) return ShortestReal(*d);
    if (const std::string* s = std::get_if<std::string>(&cell)) return *s;
    return {};
}

std::string CopyCells(const Worksheet& sheet, const CellRange& r) {
    std::string out;
    for (int row = r.firstRow; row <= r.lastRow; ++row) {
        for (int c = r.firstColumn; c <= r.lastColumn; ++c) {
            if (c > r.firstColumn) out += '\t';
            AppendCsvField(out, CellToText(sheet.cell(row, c)), kClipboardText);
        }
        out += '\n';
    }
    return out;
}

Status PasteCells(Worksheet& sheet, int row, int column, std::string_view text, CellRange* pasted) {
    const auto rows = SplitClipboardText(text);
    int width = 0;
    for (const auto& r : rows) width = std::max(width, static_cast<int>(r.size()));
    const int height = static_cast<int>(rows.size());
    if (height == 0 || width == 0) return {};
    // The sums are 64-bit so that a large start row cannot overflow int. Three lines at row 5 fill
    // rows 5 to 7 and need a rowCount of at least 8.
    if (row < 0 || column < 0 || static_cast<long long>(row) + height > sheet.rowCount() ||
        static_cast<long long>(column) + width > sheet.columnCount())
        return WorksheetWriteError(kCellOutsideSheet);
    // A failed shift moves nothing, so returning before the first write leaves the sheet
    // unchanged.
    if (sheet.insertMode()) {
        if (Status s = sheet.ShiftRows(column, column + width - 1, row, height); !s) return s;
    }
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const auto& fields = rows[static_cast<size_t>(r)];
            // A line shorter than the widest is filled up with empty fields, which clear their
            // cells.
            const std::string_view field = c < static_cast<int>(fields.size())
                                               ? std::string_view(fields[static_cast<size_t>(c)])
                                               : std::string_view();
            sheet.PutCell(row + r, column + c, CellFromText(field));
        }
    if (pasted) *pasted = {column, column + width - 1, row, row + height - 1};
    return {};
}

Status DeleteCells(Worksheet& sheet, const CellRange& r) {
    // A negative count removes rows: rows 2 to 4 give -3.
    if (sheet.insertMode())
        return sheet.ShiftRows(r.firstColumn, r.lastColumn, r.firstRow, -r.rows());
    sheet.ClearRange(r.firstColumn, r.lastColumn, r.firstRow, r.lastRow);
    return {};
}

}  // namespace orvel
