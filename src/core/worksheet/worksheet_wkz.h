#pragma once
// The worksheet file format "wkz": every cell with its type and full 64-bit precision, the
// column titles and the number format, in one little-endian binary file ending in a CRC-32.
// The layout is described in docs/wkz-format.md. Readers validate every count, address and
// length against the sheet and the bytes present before using it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/worksheet/worksheet.h"

namespace orvel {

inline constexpr char kWkzMagic[8] = {'O', 'R', 'V', 'E', 'L', 'W', 'K', 'Z'};
inline constexpr uint16_t kWkzVersion = 1;
/// The largest worksheet file that is read.
inline constexpr uint64_t kMaxWorksheetFileBytes = uint64_t{2} << 30;

/// The CRC-32 (IEEE 802.3, as in zip and PNG) of `bytes`: the last four bytes of a file.
uint32_t WkzChecksum(std::span<const uint8_t> bytes);

/// The file image of `sheet` (cells, titles and format).
std::vector<uint8_t> EncodeWkz(const Worksheet& sheet);
/// Reads a file image into `sheet` (its cells, titles and format). On any fault the result
/// is msg::PlainText "%s" with a text naming the fault and its byte offset, and `sheet` is
/// unchanged.
Status DecodeWkz(std::span<const uint8_t> bytes, Worksheet& sheet);

}  // namespace orvel
