#include "worksheet/worksheet.h"

#include <cmath>

namespace orvel {

Status Worksheet::CheckAddress(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return Status(16100, "Worksheet cell (" + std::to_string(column + 1) + ", " +
                                 std::to_string(row + 1) + ") lies outside the sheet");
    return {};
}

Status Worksheet::PutWorksheetValue(int row, int column, double value) {
    if (Status s = CheckAddress(row, column); !s) return s;
    modified_ = true;
    if (IsMissingValue(value)) {
        auto it = cols_.find(column);
        if (it != cols_.end()) {
            it->second.erase(row);
            if (it->second.empty()) cols_.erase(it);
        }
        return {};
    }
    if (std::isnan(value))
        cols_[column][row] = std::string("Undefined");
    else
        cols_[column][row] = value;
    return {};
}

Status Worksheet::PutWorksheetText(int row, int column, std::string_view text) {
    if (Status s = CheckAddress(row, column); !s) return s;
    modified_ = true;
    cols_[column][row] = std::string(text);
    return {};
}

const Cell& Worksheet::cell(int row, int column) const {
    static const Cell empty;
    auto c = cols_.find(column);
    if (c == cols_.end()) return empty;
    auto r = c->second.find(row);
    return r == c->second.end() ? empty : r->second;
}

double Worksheet::GetWorksheetValue(int row, int column, bool* isNumber) const {
    const Cell& c = cell(row, column);
    if (const double* d = std::get_if<double>(&c)) {
        if (isNumber) *isNumber = true;
        return *d;
    }
    if (isNumber) *isNumber = false;
    return 0.0;
}

std::string Worksheet::GetWorksheetText(int row, int column) const {
    const Cell& c = cell(row, column);
    if (const std::string* s = std::get_if<std::string>(&c)) return *s;
    return {};
}

int Worksheet::ColumnUsedRows(int column) const {
    auto c = cols_.find(column);
    if (c == cols_.end() || c->second.empty()) return 0;
    return c->second.rbegin()->first + 1;
}

void Worksheet::SetColumnTitle(int column, std::string_view title) {
    titles_[column] = std::string(title);
}

std::string Worksheet::ColumnTitle(int column) const {
    auto it = titles_.find(column);
    return it == titles_.end() ? std::string() : it->second;
}

void Worksheet::Clear() {
    cols_.clear();
    titles_.clear();
    modified_ = false;
}

}  // namespace orvel
