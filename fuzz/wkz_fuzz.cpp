// Feeds arbitrary bytes to the worksheet file reader, once as they are and once with the
// checksum put right (so mutations reach the parser behind it). A file it accepts must
// encode to a file that reads back and encodes to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/worksheet/worksheet_wkz.h"

namespace {
void Check(std::span<const uint8_t> bytes) {
    orvel::Worksheet sheet;
    if (!orvel::DecodeWkz(bytes, sheet).ok()) return;
    const std::vector<uint8_t> again = orvel::EncodeWkz(sheet);
    orvel::Worksheet back;
    if (!orvel::DecodeWkz(again, back).ok()) std::abort();
    if (orvel::EncodeWkz(back) != again) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(std::span<const uint8_t>(data, size));
    if (size >= 4) {
        std::vector<uint8_t> fixed(data, data + size);
        const uint32_t crc = orvel::WkzChecksum(std::span<const uint8_t>(data, size - 4));
        for (int i = 0; i < 4; ++i) fixed[size - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
        Check(fixed);
    }
    return 0;
}
