#pragma once
// How the rest of the program reaches the data worksheet: cells by row and column, both
// counted from 0 (dialogs, messages and stored texts count from 1).

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/msg.h"
#include "core/base/sheet_size.h"
#include "core/base/status.h"

namespace orvel {

/// A missing value: a double with all 64 bits set (a NaN); written to a cell it reads
/// "Undefined".
inline double MissingValue() {
    const uint64_t bits = ~uint64_t{0};
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline bool IsMissingValue(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == ~uint64_t{0};
}

class WorksheetAccess {
  public:
    virtual ~WorksheetAccess() = default;
    virtual int columnCount() const { return kSheetColumns; }
    virtual int rowCount() const { return kSheetRows; }

    /// Writes a numeric cell; a NaN (the missing value among them) is written as the text
    /// "Undefined".
    virtual Status PutWorksheetValue(int row, int column, double value) = 0;
    virtual Status PutWorksheetText(int row, int column, std::string_view text) = 0;
    /// Reads a cell; a cell that holds no number gives *isNumber = false and 0.0.
    virtual double GetWorksheetValue(int row, int column, bool* isNumber) const = 0;
    /// The text of a text cell, empty otherwise.
    virtual std::string GetWorksheetText(int row, int column) const = 0;
    /// Used rows of the column: one past its last non-empty cell (0 = empty).
    virtual int ColumnUsedRows(int column) const = 0;
    /// Writes between Begin and End may be buffered; End flushes and reports the first
    /// failure.
    virtual void BeginBulkWrite() {}
    virtual Status EndBulkWrite() { return {}; }
    virtual void SetColumnTitle(int column, std::string_view title) = 0;
    virtual std::string ColumnTitle(int column) const = 0;
    /// Columns that carry a title, ascending (so titles can be cleared before they are set
    /// again from the measurement list).
    virtual std::vector<int> TitledColumns() const { return {}; }
};

}  // namespace orvel
