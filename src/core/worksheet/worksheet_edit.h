#pragma once
// Editing commands of the worksheet window: copy, paste, delete over a rectangle of cells,
// and typed entries. The clipboard form is tab-separated text (lines of tab-separated
// fields), which other spreadsheets paste as cells.

#include <string>
#include <string_view>

#include "core/base/msg.h"
#include "core/worksheet/worksheet.h"

namespace orvel {

/// A rectangle of cells, 0-based and inclusive.
struct CellRange {
    int firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    int columns() const { return lastColumn - firstColumn + 1; }
    int rows() const { return lastRow - firstRow + 1; }
};

/// The cell a typed text makes: empty text an empty cell, a whole number (blanks around it
/// allowed) a number, anything else a text.
Cell CellFromText(std::string_view text);
/// The text that pastes back to the same cell: shortest round-trip numbers.
std::string CellToText(const Cell& cell);

/// The range as tab-separated lines (trailing empty fields kept, so the shape survives).
std::string CopyCells(const Worksheet& sheet, const CellRange& range);

/// Pastes tab-separated text with its top-left cell at (row, column). In insert mode the
/// cells of the pasted columns from `row` down first move down by the pasted row count; in
/// overwrite mode they are replaced. Fails with msg::WorksheetErrorNumber and changes nothing when
/// the paste (or the moved cells) would leave the sheet. `pasted` receives the range written.
Status PasteCells(Worksheet& sheet, int row, int column, std::string_view text,
                  CellRange* pasted = nullptr);

/// Deletes the range: in insert mode the cells below move up, in overwrite mode the cells
/// are emptied.
Status DeleteCells(Worksheet& sheet, const CellRange& range);

}  // namespace orvel
