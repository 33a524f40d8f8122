/*
 * Stores worksheet cells as one growing array of 64-bit words per column. The writers go through
 * Column, which checks the address and makes room; the readers test the bounds themselves and
 * never grow the table. A text cell is split in two: a marker word in the column and the string in
 * texts_ under {column, row}, and the writers must keep both in step.
 */
#include "core/worksheet/column_table.h"

#include <cmath>
#include <limits>

#include "core/base/msg.h"
#include "core/worksheet/cell_word.h"

namespace orvel {

namespace {
using cell_word::Holds;
using cell_word::kEmptyBits;
using cell_word::kTextBits;
using cell_word::kUndefinedBits;
using cell_word::Word;
constexpr std::string_view kUndefined = cell_word::kUndefinedText;
}  // namespace

int ColumnTable::rowCount() const {
    return std::numeric_limits<int>::max();
}

// Writing row 9 of a new column makes ten words, the first nine of them empty. The pointer holds
// until a later call enlarges columns_, so it is used at once and not kept.
std::vector<double>* ColumnTable::Column(int column, int row) {
    if (column < 0 || column >= kSheetColumns || row < 0) return nullptr;
    if (static_cast<size_t>(column) >= columns_.size()) columns_.resize(column + 1);
    std::vector<double>& c = columns_[static_cast<size_t>(column)];
    if (static_cast<size_t>(row) >= c.size())
        c.resize(static_cast<size_t>(row) + 1, Word(kEmptyBits));
    return &c;
}

Status ColumnTable::PutWorksheetValue(int row, int column, double value) {
    std::vector<double>* c = Column(column, row);
    if (!c) return Status(msg::WorksheetErrorNumber);
    double& cell = (*c)[static_cast<size_t>(row)];
    // Without this the old string would stay in texts_ with no marker word pointing to it.
    if (Holds(cell, kTextBits)) texts_.erase({column, row});
    // Every NaN a calculation makes is a missing value, whatever its payload.
    cell = cell_word::NumberWord(value);
    return {};
}

Status ColumnTable::PutWorksheetText(int row, int column, std::string_view text) {
    // The written word "Undefined" becomes the same cell word as a missing value, so the two
    // cannot be told apart afterwards.
    if (text == kUndefined) return PutWorksheetValue(row, column, Word(kUndefinedBits));
    std::vector<double>* c = Column(column, row);
    if (!c) return Status(msg::WorksheetErrorNumber);
    (*c)[static_cast<size_t>(row)] = Word(kTextBits);
    texts_[{column, row}] = std::string(text);
    return {};
}

double ColumnTable::GetWorksheetValue(int row, int column, bool* isNumber) const {
    // Starting from NaN lets an address outside the stored cells take the same path as an empty or
    // text cell: not a number, value 0.
    double v = std::numeric_limits<double>::quiet_NaN();
    if (column >= 0 && static_cast<size_t>(column) < columns_.size() && row >= 0 &&
        static_cast<size_t>(row) < columns_[static_cast<size_t>(column)].size())
        v = columns_[static_cast<size_t>(column)][static_cast<size_t>(row)];
    const bool number = !std::isnan(v);
    if (isNumber) *isNumber = number;
    return number ? v : 0.0;
}

std::string ColumnTable::GetWorksheetText(int row, int column) const {
    if (column < 0 || static_cast<size_t>(column) >= columns_.size() || row < 0) return {};
    const std::vector<double>& c = columns_[static_cast<size_t>(column)];
    if (static_cast<size_t>(row) >= c.size()) return {};
    const double cell = c[static_cast<size_t>(row)];
    if (Holds(cell, kUndefinedBits)) return std::string(kUndefined);
    if (!Holds(cell, kTextBits)) return {};
    const auto it = texts_.find({column, row});
    return it == texts_.end() ? std::string() : it->second;
}

// Gaps count: cells in rows 0 and 4 alone give 5.
int ColumnTable::ColumnUsedRows(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= columns_.size()) return 0;
    const std::vector<double>& c = columns_[static_cast<size_t>(column)];
    size_t n = c.size();
    while (n > 0 && Holds(c[n - 1], kEmptyBits)) --n;
    return static_cast<int>(n);
}

void ColumnTable::SetColumnTitle(int column, std::string_view title) {
    if (title.empty())
        titles_.erase(column);
    else
        titles_[column] = std::string(title);
}

std::string ColumnTable::ColumnTitle(int column) const {
    const auto it = titles_.find(column);
    return it == titles_.end() ? std::string() : it->second;
}

// The map is ordered, so the columns come out ascending, including titled ones that hold no cells.
std::vector<int> ColumnTable::TitledColumns() const {
    std::vector<int> out;
    for (const auto& [c, t] : titles_) out.push_back(c);
    return out;
}

}  // namespace orvel
