// Feeds arbitrary text to the worksheet's CSV reader, with the header flag and the separator
// taken from the first byte. A text it accepts must encode to CSV that reads back and encodes
// to the same text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/worksheet/worksheet.h"
#include "core/worksheet/worksheet_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    orvel::CsvOptions options;
    options.header = (data[0] & 1) != 0;
    options.separator = (data[0] & 2) ? ';' : (data[0] & 4) ? '\t' : ',';
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    orvel::Worksheet sheet;
    if (!orvel::DecodeCsv(text, sheet, options).ok()) return 0;
    const std::string once = orvel::EncodeCsv(sheet, options);
    orvel::Worksheet back;
    if (!orvel::DecodeCsv(once, back, options).ok()) std::abort();
    if (orvel::EncodeCsv(back, options) != once) std::abort();
    return 0;
}
