#pragma once
// The worksheet operations the rest of the program uses beside single-cell access: whole
// columns appended below their data, column numbers typed into dialogs, titles, file names.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/msg.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

/// Appends `values` below the last used row of `column` (0-based), after the text `header`
/// when it is given. When the rows left below the used ones are fewer than the rows needed
/// (the values plus the header row) nothing is written and the result is msg::Note "Note: %s"
/// with msg::EmptyRowsNeeded "%u empty rows in col. %u, %u rows needed" (rows left, the 1-based
/// column, the rows needed). A failing cell write stops the append with its status
/// (msg::WorksheetErrorNumber).
Status AppendColumnValues(WorksheetAccess& sheet, int column, std::span<const double> values,
                          const char* header = nullptr);

/// Appends 16-bit integers below the last used row of `column`, as numbers.
Status AppendColumnWords(WorksheetAccess& sheet, std::span<const int16_t> values, int column);

/// Reads a column number typed into a dialog field: the whole text (blanks around it
/// allowed) must be a decimal number from 1 to `columnCount`. Returns the 0-based column.
std::optional<int> ParseDialogColumn(std::string_view text, int columnCount = kSheetColumns);

/// The check of one column field: success with *column set to the 0-based column, or the
/// status `warningId` (the caller shows it and refocuses the field).
Status CheckDialogColumn(std::string_view text, int warningId, int* column = nullptr,
                         int columnCount = kSheetColumns);

/// Both fields valid and the second not below the first. On failure `*failing` is 0 when the
/// first field is at fault, 1 for the second (a second below the first blames the second).
Status CheckDialogColumnRange(std::string_view first, std::string_view second, int warningId,
                              int* failing = nullptr, int* firstColumn = nullptr,
                              int* secondColumn = nullptr, int columnCount = kSheetColumns);

/// Clears the title of column 0 and of every titled column, then gives each listed column
/// its title ("" leaves it untitled).
void SetWorksheetTitles(WorksheetAccess& sheet,
                        const std::vector<std::pair<int, std::string>>& titles);

/// True when the extension of `path` is "wkz" in any letter case.
bool IsWorksheetFileName(std::string_view path);

}  // namespace orvel
