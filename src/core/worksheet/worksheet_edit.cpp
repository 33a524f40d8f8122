#include "worksheet/worksheet_edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "worksheet/worksheet_csv.h"

namespace orvel {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::vector<std::string_view>> SplitTsv(std::string_view text) {
    std::vector<std::vector<std::string_view>> rows;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string_view> fields;
        size_t f = 0;
        while (true) {
            const size_t tab = line.find('\t', f);
            fields.push_back(
                line.substr(f, tab == std::string_view::npos ? std::string_view::npos : tab - f));
            if (tab == std::string_view::npos) break;
            f = tab + 1;
        }
        rows.push_back(std::move(fields));
        pos = end + 1;
    }
    return rows;
}

}  // namespace

Cell CellFromText(std::string_view text) {
    const std::string_view t = Trim(text);
    if (t.empty()) return {};
    std::string_view n = t;
    if (n.front() == '+') n.remove_prefix(1);
    double v;
    const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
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
            std::string t = CellToText(sheet.cell(row, c));
            for (char& ch : t)
                if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';  // would break the shape
            out += t;
        }
        out += '\n';
    }
    return out;
}

Status PasteCells(Worksheet& sheet, int row, int column, std::string_view text, CellRange* pasted) {
    const auto rows = SplitTsv(text);
    int width = 0;
    for (const auto& r : rows) width = std::max(width, static_cast<int>(r.size()));
    const int height = static_cast<int>(rows.size());
    if (height == 0 || width == 0) return {};
    if (row < 0 || column < 0 || static_cast<long long>(row) + height > sheet.rowCount() ||
        static_cast<long long>(column) + width > sheet.columnCount())
        return WorksheetWriteError(kCellOutsideSheet);
    if (sheet.insertMode()) {
        if (Status s = sheet.ShiftRows(column, column + width - 1, row, height); !s) return s;
    }
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const std::string_view field =
                c < static_cast<int>(rows[static_cast<size_t>(r)].size())
                    ? rows[static_cast<size_t>(r)][static_cast<size_t>(c)]
                    : std::string_view();
            sheet.PutCell(row + r, column + c, CellFromText(field));
        }
    if (pasted) *pasted = {column, column + width - 1, row, row + height - 1};
    return {};
}

Status DeleteCells(Worksheet& sheet, const CellRange& r) {
    if (sheet.insertMode())
        return sheet.ShiftRows(r.firstColumn, r.lastColumn, r.firstRow, -r.rows());
    sheet.ClearRange(r.firstColumn, r.lastColumn, r.firstRow, r.lastRow);
    return {};
}

}  // namespace orvel
