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

// Tab-separated text as spreadsheets put it on the clipboard: a field that begins with a
// quote runs to the closing quote (tabs and line breaks inside, "" for a quote).
std::vector<std::vector<std::string>> SplitTsv(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::vector<std::string> row;
    std::string field;
    size_t i = 0;
    while (true) {
        field.clear();
        if (i < text.size() && text[i] == '"') {
            size_t j = i + 1;
            bool closed = false;
            std::string quoted;
            while (j < text.size()) {
                if (text[j] == '"') {
                    if (j + 1 < text.size() && text[j + 1] == '"') {
                        quoted += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                quoted += text[j++];
            }
            // Only a quote that closes right before a separator makes a quoted field.
            if (closed &&
                (j == text.size() || text[j] == '\t' || text[j] == '\n' || text[j] == '\r')) {
                field = std::move(quoted);
                i = j;
            }
        }
        if (field.empty() || i < text.size()) {
            const size_t start = i;
            while (i < text.size() && text[i] != '\t' && text[i] != '\n') ++i;
            std::string_view rest = text.substr(start, i - start);
            if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
            field += rest;
        }
        row.push_back(field);
        if (i >= text.size()) break;
        if (text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') {
            rows.push_back(std::move(row));
            row.clear();
        }
        ++i;
    }
    rows.push_back(std::move(row));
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
            const std::string t = CellToText(sheet.cell(row, c));
            if (t.find_first_of("\t\n\r") != std::string::npos || (!t.empty() && t[0] == '"')) {
                out += '"';
                for (char ch : t) {
                    if (ch == '"') out += '"';
                    out += ch;
                }
                out += '"';
            } else {
                out += t;
            }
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
            const auto& fields = rows[static_cast<size_t>(r)];
            const std::string_view field = c < static_cast<int>(fields.size())
                                               ? std::string_view(fields[static_cast<size_t>(c)])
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
