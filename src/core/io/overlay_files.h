#pragma once
// Overlay side files: each overlay 1 … 4 of an image is kept beside the image file as a 1-bit
// BMP named like the image with the extension "OV1" … "OV4". Layout (62 bytes before the
// bits): the 14-byte file header ("BM", file size, two reserved words 0, offset 62), the
// 40-byte BITMAPINFOHEADER (1 plane, 1 bit, no compression, the other fields as the plane has
// them), two colour-table entries (blue, green, red, 0): entry 0 black and entry 1 the overlay's
// colour, then the rows bottom-up, each padded to 4 bytes, the leftmost pixel in the most
// significant bit, bit 1 = set.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"

namespace orvel {

inline constexpr size_t kPlaneFileHeaderSize = 62;

/// The side-file name of overlay `index` (0 … 3): the image path with its last extension
/// replaced by "OV" and index + 1.
std::string OverlayFileName(const std::string& imagePath, int index);

/// The overlay number (1 … 4) a side-file name's extension carries ("OV3", "ov3" → 3), 0 when
/// it carries none.
int OverlayNumberOfFile(const std::string& path);

/// The file bytes of a 1-bit plane, entry 1 of its colour table carrying the overlay colour.
std::vector<uint8_t> EncodePlaneFile(const Dib& plane);

/// Reads a plane file: a 1-bit BMP (msg::ImageError for any other depth).
Status ReadPlaneFile(const std::string& path, Dib& plane);
/// Writes a plane file through a temporary file and a rename.
Status WritePlaneFile(const std::string& path, const Dib& plane);

/// Deletes the four side files of `imagePath` (either letter case); missing files are no error.
void DeleteOverlayFiles(const std::string& imagePath);

/// For each overlay 1 … 4: writes it to its side file when its flag is set and it exists,
/// otherwise deletes that side file. A written overlay's modified is cleared; the first
/// failure stops the run and is returned, leaving that overlay (and the ones after it)
/// modified.
Status SaveOverlayFiles(ImageRecord& record, const std::string& imagePath,
                        const std::array<bool, kUserOverlayCount>& flags);

/// For each overlay 1 … 4 whose side file exists (either letter case): reads it and installs
/// it, displayed, unmodified, coloured by entry 1 of its table. A file that is not a 1-bit BMP
/// of the image's size is refused (msg::ImageError naming the file) and not installed; the first
/// failure stops the loading, overlays read before it stay.
Status LoadOverlayFiles(ImageRecord& record, const std::string& imagePath);

}  // namespace orvel
