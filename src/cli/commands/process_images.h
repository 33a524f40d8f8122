#pragma once
// Reading and writing the images of the processing commands, kept in one place so that the
// image-file codecs can take over behind these two calls. Until then: uncompressed BMP and
// DIB files (a 14-byte file header before the packed bitmap).

#include <string>

#include "base/status.h"
#include "image/dib.h"

namespace orvel::cli {

/// Reads an image file; failures carry a message naming the file.
Status LoadProcessImage(const std::string& path, Dib& out);
/// Writes an image file through a temporary file and a rename.
Status SaveProcessImage(const std::string& path, const Dib& image);

}  // namespace orvel::cli
