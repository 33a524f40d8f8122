// Feeds arbitrary statements to the worksheet transform language (through muParser) on a
// small sheet. A failed program leaves the sheet unchanged.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/worksheet/worksheet.h"
#include "core/worksheet/worksheet_transform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;  // long programs only repeat what short ones reach
    orvel::Worksheet sheet;
    for (int r = 0; r < 20; ++r) {
        sheet.PutWorksheetValue(r, 0, r * 1.5 - 7);
        if (r % 3) sheet.PutWorksheetValue(r, 1, 100.0 / (r + 1));
    }
    sheet.PutWorksheetText(4, 2, "text");
    const orvel::Worksheet before = sheet;
    const std::string_view program(reinterpret_cast<const char*>(data), size);
    orvel::TransformError error;
    if (!orvel::RunTransform(sheet, program, &error).ok() && !sheet.SameCells(before)) std::abort();
    return 0;
}
