#pragma once
// The data worksheet's cells: numbers (64-bit reals) or texts, in a sheet of kSheetColumns ×
// kSheetRows, kept column by column (core/worksheet/sheet_column.h). Rows and columns count
// from 0.
//
// Bulk writes (BeginBulkWrite … EndBulkWrite) collect the numbers written to each column in a
// buffer that starts at the row of the column's first write; every later write to the column
// is appended below it, whatever row it names, so a bulk writer fills each column in
// consecutive rows. A buffer of kBulkBlockCells cells is written into the sheet as one block
// and starts again directly below; EndBulkWrite writes what is left. Buffered numbers are not
// visible to reads until their block is written.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/worksheet/sheet_column.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

inline constexpr int kBulkBlockCells = 1024;

/// Storage error codes. Codes of class 0x0D (bits 8 … 14) carry a text of their own.
inline constexpr unsigned kCellOutsideSheet = 0x0D01;
/// The report of a failed cell write: for a code of class 0x0D, msg::PlainText with the code's own
/// text; for any other code msg::WorksheetErrorNumber "Error number %s occurred while accessing the
/// data worksheet." with `code` in hexadecimal.
Status WorksheetWriteError(unsigned code);
/// A write at (row, column), 0-based, outside a sheet of `rows` × `columns`: msg::PlainText naming
/// the cell (1-based) and the sheet's size.
Status WorksheetAddressError(int row, int column, int rows = kSheetRows,
                             int columns = kSheetColumns);

/// Number display of the sheet: `format` 0 general (`sigDigits` significant digits),
/// 1 fixed (`fracDigits` decimals), 2 scientific (`fracDigits` decimals); `font` 0 the
/// sheet's own, 1 a variable-pitch font, 2 the system font.
struct WorksheetFormat {
    int sigDigits = 9;
    int fracDigits = 2;
    int format = 1;
    int font = 0;
    bool operator==(const WorksheetFormat&) const = default;
};
inline constexpr int kFormatGeneral = 0;
inline constexpr int kFormatFixed = 1;
inline constexpr int kFormatScientific = 2;

/// A number as the sheet shows it with `format` (NaN as "Undefined", infinities as "inf").
std::string FormatCellNumber(double value, const WorksheetFormat& format);

class Worksheet : public WorksheetAccess {
  public:
    Worksheet() = default;
    Worksheet(const Worksheet& other);
    Worksheet& operator=(const Worksheet& other);

    Status PutWorksheetValue(int row, int column, double value) override;
    Status PutWorksheetText(int row, int column, std::string_view text) override;
    double GetWorksheetValue(int row, int column, bool* isNumber) const override;
    std::string GetWorksheetText(int row, int column) const override;
    int ColumnUsedRows(int column) const override;
    void BeginBulkWrite() override;
    Status EndBulkWrite() override;
    bool bulkMode() const { return bulk_; }
    void SetColumnTitle(int column, std::string_view title) override;
    std::string ColumnTitle(int column) const override;
    std::vector<int> TitledColumns() const override;

    /// Writes any cell (empty clears it); outside the sheet gives msg::WorksheetErrorNumber.
    Status PutCell(int row, int column, Cell cell);
    Cell cell(int row, int column) const;
    /// The text a cell shows: numbers with the sheet's format, texts as they are.
    std::string DisplayText(int row, int column) const;

    /// Columns that hold at least one cell, ascending.
    std::vector<int> ColumnsInUse() const;
    /// A column that holds at least one cell, or null.
    const SheetColumn* FindColumn(int column) const;
    /// Same cells (bit for bit) in the same places; titles and format are not compared.
    bool SameCells(const Worksheet& other) const;
    /// One past the last column that holds a cell (0 for an empty sheet).
    int UsedColumns() const;
    /// The most used rows of any column.
    int UsedRows() const;
    size_t CellCount() const;

    /// Moves the cells of columns first … last from `row` down by `count` rows (insert) or
    /// removes `count` rows there and moves the cells below up (count < 0). Insertion fails
    /// with msg::WorksheetErrorNumber when cells would leave the sheet, and then nothing moves.
    Status ShiftRows(int firstColumn, int lastColumn, int row, int count);
    /// Empties the cells of the rectangle.
    void ClearRange(int firstColumn, int lastColumn, int firstRow, int lastRow);

    /// Cells by column index (index = column; empty columns are allowed).
    using Columns = std::vector<SheetColumn>;
    /// Replaces every cell and title at once (for readers, which have validated the
    /// addresses). Clears the modified flag.
    void Assign(Columns columns, std::map<int, std::string> titles);
    /// Takes the cells, titles and format of `other`; callbacks and insert mode stay.
    /// Clears the modified flag.
    void TakeContents(Worksheet&& other);

    /// Empties the sheet: cells, titles, the bulk state; format and insert mode stay.
    void Clear();
    bool modified() const { return modified_; }
    void setModified(bool m) { modified_ = m; }
    const WorksheetFormat& format() const { return format_; }
    void setFormat(const WorksheetFormat& f);
    /// Insert mode: pasting and deleting move cells; overwrite mode replaces and empties.
    bool insertMode() const { return insertMode_; }
    void setInsertMode(bool on) { insertMode_ = on; }

    /// Called after cells change with the changed rectangle (columns, rows, inclusive); a
    /// whole-sheet change (load, clear) passes -1 for all four.
    std::function<void(int firstColumn, int lastColumn, int firstRow, int lastRow)> onChanged;
    /// Called after a column title changes.
    std::function<void(int column)> onTitleChanged;

  private:
    struct BulkBuffer {
        int startRow = 0;
        std::vector<double> values;
    };
    Status CheckAddress(int row, int column) const;
    Status WriteBlock(int column, BulkBuffer& buffer);
    void Changed(int c0, int c1, int r0, int r1) const {
        if (onChanged) onChanged(c0, c1, r0, r1);
    }
    SheetColumn& ColumnAt(int column);
    void DropEmptyColumns();

    std::vector<SheetColumn> cols_;  // index = column; no empty column at the end
    std::map<int, std::string> titles_;
    std::map<int, BulkBuffer> buffers_;
    bool bulk_ = false;
    bool modified_ = false;
    bool insertMode_ = false;
    WorksheetFormat format_;
};

}  // namespace orvel
