/*
 * Implements the data worksheet as a vector of columns plus titles, with range checks, number
 * formatting and change notices on top of SheetColumn. A single write checks its address, changes
 * the column, sets modified_ and calls Changed. Between BeginBulkWrite and EndBulkWrite, numbers
 * gather in a buffer per column instead and reach the sheet a block at a time through WriteBlock,
 * so until then readers do not see them. The last entry of cols_ is kept non-empty, which
 * UsedColumns and SameCells rely on; code that empties cells must call DropEmptyColumns.
 */
#include "core/worksheet/worksheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/base/messages.h"
#include "core/base/msg.h"

namespace orvel {

Status WorksheetWriteError(unsigned code) {
    // Bits 8 to 14 decide, and bit 15 is ignored: 0x0D00 and 0x8D00 both give the range message.
    // Any other code is shown in hexadecimal, so 0x1234 reads "1234".
    if (((code >> 8) & 0x7F) == 0x0D)
        return Status(msg::PlainText, MessageText(msg::ValueOutsideWorksheet,
                                                  MessageArg::List({kSheetRows, kSheetColumns})));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", code);
    return Status(msg::WorksheetErrorNumber, std::string(hex));
}

// Rows and columns count from 0 in the code and from 1 in the message. The widening comes before
// the addition, so the largest int does not overflow.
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
    // The limits bound the text: below 1e15 with at most 17 decimals, fixed notation needs no more
    // than 34 characters.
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
    // With two decimals -0.001 prints as "-0.00" and becomes "0.00", while -0.01 has a digit other
    // than 0 and keeps its sign.
    if (s == "-0" ||
        (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos))
        s.erase(0, 1);  // "-0.00" for a tiny negative number reads as a sign error
    return s;
}

// Values still waiting in the source's bulk buffers are not copied; the copy holds what has
// reached the columns.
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
    // Buffered values belong to the contents just replaced, so they are dropped and bulk mode ends
    // rather than letting them land in the new cells.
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

// Callers check the column first and then store a cell in it; a column created here and left empty
// would break the rule that the last one holds something.
SheetColumn& Worksheet::ColumnAt(int column) {
    if (static_cast<size_t>(column) >= cols_.size()) cols_.resize(static_cast<size_t>(column) + 1);
    return cols_[static_cast<size_t>(column)];
}

// With cells in columns 0 and 2, clearing column 2 drops column 1 as well and leaves one stored
// column. Empty columns between used ones stay, because the index is the column number.
void Worksheet::DropEmptyColumns() {
    while (!cols_.empty() && cols_.back().empty()) cols_.pop_back();
}

Status Worksheet::PutWorksheetValue(int row, int column, double value) {
    if (bulk_) {
        if (column < 0 || column >= columnCount())
            return WorksheetAddressError(row, column, rowCount(), columnCount());
        // In bulk mode the row argument counts just for a column's first value. If that is row 5,
        // the third value lands in row 7 whatever row is passed with it.
        auto it = buffers_.find(column);
        // The row the value will land in: a buffer fills its column in consecutive rows. A
        // value that cannot land is refused now, so the writer stops where the sheet ends.
        const long long lands = it == buffers_.end() ? row
                                                     : static_cast<long long>(it->second.startRow) +
                                                           it->second.values.size();
        if (lands < 0 || lands >= rowCount())
            return WorksheetAddressError(static_cast<int>(std::min<long long>(lands, INT32_MAX)),
                                         column, rowCount(), columnCount());
        // The buffer is created after the range check, so a refused first value leaves no buffer
        // behind with a wrong start row.
        const bool fresh = it == buffers_.end();
        if (fresh) it = buffers_.try_emplace(column).first;
        BulkBuffer& b = it->second;
        if (fresh) {
            b.startRow = row;
            b.values.reserve(kBulkBlockCells);
        }
        b.values.push_back(value);
        // The value that fills the block also reports how writing the block went; earlier values
        // have been accepted but not yet stored.
        if (static_cast<int>(b.values.size()) == kBulkBlockCells) return WriteBlock(column, b);
        return {};
    }
    if (Status s = CheckAddress(row, column); !s) return s;
    modified_ = true;
    // A missing value is a NaN too: measurements that could not be made read "Undefined".
    ColumnAt(column).PutNumber(row, value);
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
        ColumnAt(column).PutNumbers(first, b.values.data(), count);
        modified_ = true;
        Changed(column, column, first, first + count - 1);
    }
    // The start moves on even when the block was refused, so later values keep their rows.
    // Clearing leaves the vector's capacity in place for the next block.
    b.startRow = first + count;
    b.values.clear();
    return result;
}

void Worksheet::BeginBulkWrite() {
    buffers_.clear();
    bulk_ = true;
}

// The remaining buffers are written even after one fails, and the first error is the one returned.
// A buffer is empty here when its last value completed a block.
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

// Text does not pass through the bulk buffers; it is stored at once, even during a bulk write.
Status Worksheet::PutWorksheetText(int row, int column, std::string_view text) {
    return PutCell(row, column, std::string(text));
}

Status Worksheet::PutCell(int row, int column, Cell c) {
    if (Status s = CheckAddress(row, column); !s) return s;
    modified_ = true;
    // Emptying a cell must not create a column, so a column that is not stored is left alone. An
    // empty string is no empty cell: it goes to the other branch and is stored as text.
    if (std::holds_alternative<std::monostate>(c)) {
        if (static_cast<size_t>(column) < cols_.size()) {
            cols_[static_cast<size_t>(column)].Erase(row, row);
            DropEmptyColumns();
        }
    } else {
        ColumnAt(column).Put(row, c);
    }
    Changed(column, column, row, row);
    return {};
}

// A stored column without cells is reported as null, just like one past the end, so the readers
// below have one case to handle. The pointer must not be kept across a write, which may move or
// drop columns.
const SheetColumn* Worksheet::FindColumn(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= cols_.size()) return nullptr;
    const SheetColumn& c = cols_[static_cast<size_t>(column)];
    return c.empty() ? nullptr : &c;
}

std::vector<int> Worksheet::ColumnsInUse() const {
    std::vector<int> out;
    for (size_t c = 0; c < cols_.size(); ++c)
        if (!cols_[c].empty()) out.push_back(static_cast<int>(c));
    return out;
}

bool Worksheet::SameCells(const Worksheet& other) const {
    if (cols_.size() != other.cols_.size()) return false;
    for (size_t c = 0; c < cols_.size(); ++c)
        if (!cols_[c].SameCells(other.cols_[c])) return false;
    return true;
}

Cell Worksheet::cell(int row, int column) const {
    const SheetColumn* c = FindColumn(column);
    return c ? c->At(row) : Cell();
}

std::string Worksheet::DisplayText(int row, int column) const {
    const SheetColumn* c = FindColumn(column);
    if (!c) return {};
    const double word = c->Word(row);
    // An empty cell is a NaN too and goes on to Text, which returns an empty string for it and
    // "Undefined" for a missing value.
    if (cell_word::IsNumber(word)) return FormatCellNumber(word, format_);
    return c->Text(row);
}

double Worksheet::GetWorksheetValue(int row, int column, bool* isNumber) const {
    const SheetColumn* c = FindColumn(column);
    const double word = c ? c->Word(row) : cell_word::Word(cell_word::kEmptyBits);
    const bool number = cell_word::IsNumber(word);
    if (isNumber) *isNumber = number;
    return number ? word : 0.0;
}

std::string Worksheet::GetWorksheetText(int row, int column) const {
    const SheetColumn* c = FindColumn(column);
    return c ? c->Text(row) : std::string();
}

int Worksheet::ColumnUsedRows(int column) const {
    const SheetColumn* c = FindColumn(column);
    return c ? c->usedRows() : 0;
}

// This is one past the last column with cells, not the number of columns in use; ColumnsInUse
// leaves out the gaps.
int Worksheet::UsedColumns() const {
    return static_cast<int>(cols_.size());
}

int Worksheet::UsedRows() const {
    int rows = 0;
    for (const SheetColumn& col : cols_) rows = std::max(rows, col.usedRows());
    return rows;
}

size_t Worksheet::CellCount() const {
    size_t n = 0;
    for (const SheetColumn& col : cols_) n += col.cellCount();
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

// Inserts rows for a positive count and removes them for a negative one, in the given columns
// alone. Column titles are not touched.
Status Worksheet::ShiftRows(int firstColumn, int lastColumn, int row, int count) {
    if (count == 0) return {};
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, columnCount() - 1);
    if (row < 0 || row >= rowCount() || firstColumn > lastColumn)
        return WorksheetWriteError(kCellOutsideSheet);
    const int stored = static_cast<int>(cols_.size());
    // All columns are checked before the first one moves, so a refused insertion leaves the sheet
    // as it was. A column that ends above the row has nothing to push and cannot cause a refusal.
    // With its last cell in row 9 and a count of 5, a column needs row 14 to exist.
    if (count > 0) {
        for (int c = firstColumn; c <= lastColumn && c < stored; ++c) {
            const int last = cols_[static_cast<size_t>(c)].usedRows() - 1;
            if (last >= row && static_cast<long long>(last) + count >= rowCount())
                return WorksheetWriteError(kCellOutsideSheet);
        }
    }
    for (int c = firstColumn; c <= lastColumn && c < stored; ++c)
        cols_[static_cast<size_t>(c)].ShiftRows(row, count);
    DropEmptyColumns();
    modified_ = true;
    Changed(firstColumn, lastColumn, row, rowCount() - 1);
    return {};
}

// The row limits go to Erase unchecked because it clips them to each column's used rows.
void Worksheet::ClearRange(int firstColumn, int lastColumn, int firstRow, int lastRow) {
    const int stored = static_cast<int>(cols_.size());
    for (int c = std::max(firstColumn, 0); c <= lastColumn && c < stored; ++c)
        cols_[static_cast<size_t>(c)].Erase(firstRow, lastRow);
    DropEmptyColumns();
    modified_ = true;
    Changed(firstColumn, lastColumn, firstRow, lastRow);
}

// The format affects how numbers are shown and not what is stored, so modified_ stays as it is
// while the display is still told to refresh.
void Worksheet::setFormat(const WorksheetFormat& f) {
    format_ = f;
    Changed(-1, -1, -1, -1);
}

void Worksheet::Assign(Columns columns, std::map<int, std::string> titles) {
    cols_ = std::move(columns);
    // The columns handed in may end with empty ones, so the rule about the last column is restored
    // before anyone is notified.
    DropEmptyColumns();
    titles_ = std::move(titles);
    buffers_.clear();
    bulk_ = false;
    modified_ = false;
    Changed(-1, -1, -1, -1);
}

void Worksheet::TakeContents(Worksheet&& other) {
    // The format is set first so that the one notice sent by Assign already finds the new format
    // in place. The sheet counts as unmodified afterwards, whatever the state of the other one.
    format_ = other.format_;
    Assign(std::move(other.cols_), std::move(other.titles_));
}

// The number format and the insert mode survive, as they are settings and not contents.
void Worksheet::Clear() {
    cols_.clear();
    titles_.clear();
    buffers_.clear();
    bulk_ = false;
    modified_ = false;
    Changed(-1, -1, -1, -1);
}

}  // namespace orvel
