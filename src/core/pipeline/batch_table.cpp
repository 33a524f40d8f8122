#include "core/pipeline/batch_table.h"

#include <algorithm>

#include "core/worksheet/worksheet.h"
#include "core/worksheet/worksheet_csv.h"

namespace orvel {

std::string EncodeBatchTable(const std::vector<std::string>& columns,
                             const std::vector<BatchRow>& rows) {
    const int width = static_cast<int>(columns.size()) + 1;
    auto titled = [&](Worksheet& sheet) {
        sheet.SetColumnTitle(0, "file");
        for (int c = 1; c < width; ++c)
            sheet.SetColumnTitle(c, columns[static_cast<size_t>(c - 1)]);
    };
    std::string out;
    // The worksheet holds kSheetRows rows; a chunk keeps one spare so a full chunk still fits.
    const size_t chunk = static_cast<size_t>(kSheetRows - 1);
    size_t first = 0;
    do {
        Worksheet sheet;
        titled(sheet);
        const size_t last = std::min(rows.size(), first + chunk);
        for (size_t r = first; r < last; ++r) {
            const int row = static_cast<int>(r - first);
            sheet.PutWorksheetText(row, 0, rows[r].file);
            for (size_t c = 0; c < rows[r].values.size() && c + 1 < static_cast<size_t>(width); ++c)
                if (rows[r].values[c])
                    sheet.PutWorksheetValue(row, static_cast<int>(c) + 1, *rows[r].values[c]);
        }
        CsvOptions options;
        options.header = first == 0;
        std::string part = EncodeCsv(sheet, options);
        out += part;
        first = last;
    } while (first < rows.size());
    return out;
}

}  // namespace orvel
