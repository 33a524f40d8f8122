#include "core/worksheet/worksheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/base/messages.h"
#include "core/base/msg.h"

namespace orvel {

Status WorksheetWriteError(unsigned code) {
    if (((code >> 8) & 0x7F) == 0x0D)
        return Status(msg::PlainText, MessageText(msg::ValueOutsideWorksheet,
                                                  MessageArg::List({kSheetRows, kSheetColumns})));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", code);
    return Status(msg::WorksheetErrorNumber, std::string(hex));
}

Status WorksheetAddressError(int row, int column, int rows, int columns) {
    return Status(msg::PlainText, MessageText(msg::CellOutsideWorksheet,
                                              MessageArg::List({static_cast<long long>(row) + 1,
                                                                static_cast<long long>(column) + 1,
                                                                rows, columns})));
}

std::string FormatCellNumber(double value, const WorksheetFormat& f) {
    if (std::isnan(value)) return "Undefined";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[512];
    const int frac = std::clamp(f.fracDigits, 0, 17);
    const int sig = std::clamp(f.sigDigits, 1, 17);
    switch (f.format) {
        case kFormatFixed:
            // Fixed notation stops being readable (and fitting) for huge magnitudes.
            if (std::fabs(value) < 1e15) {
                std::snprintf(buf, sizeof buf, "%.*f", frac, value);
                break;
            }
            [[fallthrough]];
        case kFormatScientific:
            std::snprintf(buf, sizeof buf, "%.*e", frac, value);
            break;
        default:
            std::snprintf(buf, sizeof buf, "%.*g", sig, value);
            break;
    }
    std::string s = buf;
    if (s == "-0" ||
        (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos))
        s.erase(0, 1);  // "-0.00" for a tiny negative number reads as a sign error
    return s;
}

Worksheet::Worksheet(const Worksheet& o)
    : WorksheetAccess(),
      cols_(o.cols_),
      titles_(o.titles_),
      modified_(o.modified_),
      insertMode_(o.insertMode_),
      format_(o.format_) {}

Worksheet& Worksheet::operator=(const Worksheet& o) {
    if (this == &o) return *this;
    cols_ = o.cols_;
    titles_ = o.titles_;
    buffers_.clear();
    bulk_ = false;
    modified_ = o.modified_;
    insertMode_ = o.insertMode_;
    format_ = o.format_;
    Changed(-1, -1, -1, -1);
    return *this;
}

Status Worksheet::CheckAddress(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return WorksheetAddressError(row, column, rowCount(), columnCount());
    return {};
}

void Worksheet::StoreValue(std::map<int, Cell>& column, int row, double value) {
    // A missing value is a NaN too: measurements that could not be made read "Undefined".
    if (std::isnan(value))
        column.insert_or_assign(column.end(), row, std::string("Undefined"));
    else
        column.insert_or_assign(column.end(), row, value);
}

Status Worksheet::PutWorksheetValue(int row, int column, double value) {
    if (bulk_) {
        if (column < 0 || column >= columnCount())
            return WorksheetAddressError(row, column, rowCount(), columnCount());
        auto it = buffers_.find(column);
        // The row the value will land in: a buffer fills its column in consecutive rows. A
        // value that cannot land is refused now, so the writer stops where the sheet ends.
        const long long lands = it == buffers_.end() ? row
                                                     : static_cast<long long>(it->second.startRow) +
                                                           it->second.values.size();
        if (lands < 0 || lands >= rowCount())
            return WorksheetAddressError(static_cast<int>(std::min<long long>(lands, INT32_MAX)),
                                         column, rowCount(), columnCount());
        const bool fresh = it == buffers_.end();
        if (fresh) it = buffers_.try_emplace(column).first;
        BulkBuffer& b = it->second;
        if (fresh) {
            b.startRow = row;
            b.values.reserve(kBulkBlockCells);
        }
        b.values.push_back(value);
        if (static_cast<int>(b.values.size()) == kBulkBlockCells) return WriteBlock(column, b);
        return {};
    }
    if (Status s = CheckAddress(row, column); !s) return s;
    modified_ = true;
    auto& col = cols_[column];
    StoreValue(col, row, value);
    if (col.empty()) cols_.erase(column);
    Changed(column, column, row, row);
    return {};
}

Status Worksheet::WriteBlock(int column, BulkBuffer& b) {
    const int count = static_cast<int>(b.values.size());
    const int first = b.startRow;
    Status result;
    if (first < 0 || static_cast<long long>(first) + count > rowCount()) {
        result = WorksheetWriteError(kCellOutsideSheet);  // the whole block is refused
    } else if (count > 0) {
        auto& col = cols_[column];
        for (int i = 0; i < count; ++i) StoreValue(col, first + i, b.values[i]);
        if (col.empty()) cols_.erase(column);
        modified_ = true;
        Changed(column, column, first, first + count - 1);
    }
    b.startRow = first + count;
    b.values.clear();
    return result;
}

void Worksheet::BeginBulkWrite() {
    buffers_.clear();
    bulk_ = true;
}

Status Worksheet::EndBulkWrite() {
    Status first;
    for (auto& [column, buffer] : buffers_) {
        if (buffer.values.empty()) continue;
        Status s = WriteBlock(column, buffer);
        if (!s && first.ok()) first = s;
    }
    buffers_.clear();
    bulk_ = false;
    return first;
}

Status Worksheet::PutWorksheetText(int row, int column, std::string_view text) {
    return PutCell(row, column, std::string(text));
}

Status Worksheet::PutCell(int row, int column, Cell c) {
    if (Status s = CheckAddress(row, column); !s) return s;
    modified_ = true;
    if (std::holds_alternative<std::monostate>(c)) {
        auto it = cols_.find(column);
        if (it != cols_.end()) {
            it->second.erase(row);
            if (it->second.empty()) cols_.erase(it);
        }
    } else if (const double* d = std::get_if<double>(&c); d && std::isnan(*d)) {
        cols_[column][row] = std::string("Undefined");
    } else {
        cols_[column][row] = std::move(c);
    }
    Changed(column, column, row, row);
    return {};
}

const Cell& Worksheet::cell(int row, int column) const {
    static const Cell empty;
    auto c = cols_.find(column);
    if (c == cols_.end()) return empty;
    auto r = c->second.find(row);
    return r == c->second.end() ? empty : r->second;
}

std::string Worksheet::DisplayText(int row, int column) const {
    const Cell& c = cell(row, column);
    if (const double* d = std::get_if<double>(&c)) return FormatCellNumber(*d, format_);
    if (const std::string* s = std::get_if<std::string>(&c)) return *s;
    return {};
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

int Worksheet::UsedColumns() const {
    return cols_.empty() ? 0 : cols_.rbegin()->first + 1;
}

int Worksheet::UsedRows() const {
    int rows = 0;
    for (const auto& [c, col] : cols_)
        if (!col.empty()) rows = std::max(rows, col.rbegin()->first + 1);
    return rows;
}

size_t Worksheet::CellCount() const {
    size_t n = 0;
    for (const auto& [c, col] : cols_) n += col.size();
    return n;
}

void Worksheet::SetColumnTitle(int column, std::string_view title) {
    if (column < 0 || column >= columnCount()) return;
    if (title.empty())
        titles_.erase(column);
    else
        titles_[column] = std::string(title);
    // Titles follow the measurement list on every image activation; that is no edit the
    // user would be asked to save.
    if (onTitleChanged) onTitleChanged(column);
}

std::string Worksheet::ColumnTitle(int column) const {
    auto it = titles_.find(column);
    return it == titles_.end() ? std::string() : it->second;
}

std::vector<int> Worksheet::TitledColumns() const {
    std::vector<int> out;
    for (const auto& [c, t] : titles_) out.push_back(c);
    return out;
}

Status Worksheet::ShiftRows(int firstColumn, int lastColumn, int row, int count) {
    if (count == 0) return {};
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, columnCount() - 1);
    if (row < 0 || row >= rowCount() || firstColumn > lastColumn)
        return WorksheetWriteError(kCellOutsideSheet);
    if (count > 0) {
        for (auto it = cols_.lower_bound(firstColumn); it != cols_.end() && it->first <= lastColumn;
             ++it)
            if (!it->second.empty() && it->second.rbegin()->first >= row &&
                static_cast<long long>(it->second.rbegin()->first) + count >= rowCount())
                return WorksheetWriteError(kCellOutsideSheet);
    }
    for (auto it = cols_.lower_bound(firstColumn); it != cols_.end() && it->first <= lastColumn;) {
        auto& col = it->second;
        std::map<int, Cell> moved;
        for (auto r = col.begin(); r != col.end(); ++r) {
            if (r->first < row) {
                moved.emplace_hint(moved.end(), r->first, std::move(r->second));
            } else if (count > 0) {
                moved.emplace_hint(moved.end(), r->first + count, std::move(r->second));
            } else if (r->first >= row - count) {
                moved.emplace_hint(moved.end(), r->first + count, std::move(r->second));
            }
        }
        col = std::move(moved);
        it = col.empty() ? cols_.erase(it) : std::next(it);
    }
    modified_ = true;
    Changed(firstColumn, lastColumn, row, rowCount() - 1);
    return {};
}

void Worksheet::ClearRange(int firstColumn, int lastColumn, int firstRow, int lastRow) {
    for (auto it = cols_.lower_bound(firstColumn); it != cols_.end() && it->first <= lastColumn;) {
        auto& col = it->second;
        col.erase(col.lower_bound(firstRow), col.upper_bound(lastRow));
        it = col.empty() ? cols_.erase(it) : std::next(it);
    }
    modified_ = true;
    Changed(firstColumn, lastColumn, firstRow, lastRow);
}

void Worksheet::setFormat(const WorksheetFormat& f) {
    format_ = f;
    Changed(-1, -1, -1, -1);
}

void Worksheet::Assign(Columns columns, std::map<int, std::string> titles) {
    cols_ = std::move(columns);
    titles_ = std::move(titles);
    buffers_.clear();
    bulk_ = false;
    modified_ = false;
    Changed(-1, -1, -1, -1);
}

void Worksheet::TakeContents(Worksheet&& other) {
    format_ = other.format_;
    Assign(std::move(other.cols_), std::move(other.titles_));
}

void Worksheet::Clear() {
    cols_.clear();
    titles_.clear();
    buffers_.clear();
    bulk_ = false;
    modified_ = false;
    Changed(-1, -1, -1, -1);
}

}  // namespace orvel
