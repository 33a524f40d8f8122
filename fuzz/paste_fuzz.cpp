// Feeds arbitrary text to the worksheet's paste, at a cell taken from the first four bytes. A
// paste that succeeds lies inside the sheet, and copying the pasted range and pasting that
// into an empty sheet gives the same cells.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/worksheet/worksheet.h"
#include "core/worksheet/worksheet_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int row = data[0] | ((data[1] & 0x3F) << 8), column = data[2] & 0x3F;
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
    orvel::Worksheet sheet;
    orvel::CellRange pasted;
    if (!orvel::PasteCells(sheet, row, column, text, &pasted).ok()) return 0;
    if (pasted.firstRow < 0 || pasted.firstColumn < 0 || pasted.lastRow < pasted.firstRow ||
        pasted.lastColumn < pasted.firstColumn || pasted.lastColumn >= orvel::kSheetColumns)
        std::abort();
    const std::string copy = orvel::CopyCells(sheet, pasted);
    orvel::Worksheet again;
    if (!orvel::PasteCells(again, pasted.firstRow, pasted.firstColumn, copy).ok()) std::abort();
    if (orvel::CopyCells(again, pasted) != copy) std::abort();
    return 0;
}
