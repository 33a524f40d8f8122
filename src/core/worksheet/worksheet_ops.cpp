/*
 * Appends blocks of numbers to a worksheet column, checks column numbers typed into dialogs,
 * resets column titles and recognises worksheet file names. Both append functions go through one
 * template that checks the column and the free rows before its first write. The dialog checks rest
 * on a single parser, which turns the 1-based number a user types into the 0-based index used in
 * code.
 */
#include "core/worksheet/worksheet_ops.h"

#include "core/base/field_checks.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/string_table.h"
#include "core/worksheet/worksheet.h"

namespace orvel {

namespace {

template <class T>
Status Append(WorksheetAccess& sheet, int column, std::span<const T> values, const char* header) {
    // This check comes first because the used-row lookup and the messages below take the column as
    // valid.
    if (column < 0 || column >= sheet.columnCount()) return WorksheetWriteError(kCellOutsideSheet);
    const int used = sheet.ColumnUsedRows(column);
    // Widened before subtracting and counting, so large sizes cannot overflow int. With 10 rows, 7
    // used, 3 values and a header, left is 3 and needed is 4, so the append is refused.
    const long long left = static_cast<long long>(sheet.rowCount()) - used;
    const long long needed = static_cast<long long>(values.size()) + (header ? 1 : 0);
    if (left < needed) {
        const char* format = LookupString(msg::EmptyRowsNeeded);
        const std::string text =
            FormatMessageArgs(format ? format : "%u empty rows in col. %u, %u rows needed",
                              {MessageArg(left), MessageArg(column + 1), MessageArg(needed)});
        return Status(msg::Note, text);
    }
    int row = used;
    // A non-null but empty header still takes a row, in step with the count in needed.
    if (header) {
        if (Status s = sheet.PutWorksheetText(row++, column, header); !s) return s;
    }
    // Rows written before a failing cell are not taken back here.
    for (const T v : values)
        if (Status s = sheet.PutWorksheetValue(row++, column, static_cast<double>(v)); !s) return s;
    return {};
}

}  // namespace

Status AppendColumnValues(WorksheetAccess& sheet, int column, std::span<const double> values,
                          const char* header) {
    return Append(sheet, column, values, header);
}

Status AppendColumnWords(WorksheetAccess& sheet, std::span<const int16_t> values, int column) {
    return Append(sheet, column, values, nullptr);
}

std::optional<int> ParseDialogColumn(std::string_view text, int columnCount) {
    // An empty range such as 1 to 0 is refused before the text is looked at.
    if (columnCount < 1) return std::nullopt;
    const auto value = CheckIntegerInRange(text, 1, columnCount);
    if (!value) return std::nullopt;
    return *value - 1;
}

Status CheckDialogColumn(std::string_view text, int warningId, int* column, int columnCount) {
    const auto c = ParseDialogColumn(text, columnCount);
    if (!c) return Status(warningId);
    // On failure *column keeps its old value, so callers must test the status first.
    if (column) *column = *c;
    return {};
}

Status CheckDialogColumnRange(std::string_view first, std::string_view second, int warningId,
                              int* failing, int* firstColumn, int* secondColumn, int columnCount) {
    const auto a = ParseDialogColumn(first, columnCount);
    const auto b = ParseDialogColumn(second, columnCount);
    // The first field is blamed when both are bad. Typing 5 and 3 gives a = 4 and b = 2, so the
    // second is blamed; equal columns pass.
    int bad = -1;
    if (!a)
        bad = 0;
    else if (!b || *b < *a)
        bad = 1;
    if (bad >= 0) {
        if (failing) *failing = bad;
        return Status(warningId);
    }
    if (firstColumn) *firstColumn = *a;
    if (secondColumn) *secondColumn = *b;
    return {};
}

void SetWorksheetTitles(WorksheetAccess& sheet,
                        const std::vector<std::pair<int, std::string>>& titles) {
    sheet.SetColumnTitle(0, "");
    for (int c : sheet.TitledColumns()) sheet.SetColumnTitle(c, "");
    // Titles are set in list order, so for a column listed twice the later entry is applied last.
    for (const auto& [column, title] : titles) sheet.SetColumnTitle(column, title);
}

bool IsWorksheetFileName(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.wkz/data" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return false;
    const std::string_view ext = path.substr(dot + 1);
    if (ext.size() != 3) return false;
    const char want[] = "wkz";
    for (int i = 0; i < 3; ++i)
        if ((ext[i] | 0x20) != want[i]) return false;
    return true;
}

}  // namespace orvel
