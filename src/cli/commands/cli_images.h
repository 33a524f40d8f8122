#pragma once
// Reading and writing the images and planes of the measuring commands. BMP only for now:
// these few functions are the one place to switch to the shared image-file readers.

#include <string>

#include "base/status.h"
#include "image/dib.h"

namespace orvel::cli {

/// Reads an uncompressed BMP file (an image of 8 or 24 bits, or a 1-bit plane).
Status ReadBmpFile(const std::string& path, Dib* out);

/// Reads an image for measuring.
Status ReadImageFile(const std::string& path, Dib* out);

/// Reads a 1-bit overlay plane side file; `width`, `height` (when > 0) must match.
Status ReadPlaneFile(const std::string& path, Dib* out, int width = 0, int height = 0);

/// Writes a packed bitmap as a BMP file (through a temporary file).
Status WriteBmpFile(const std::string& path, const Dib& dib);

}  // namespace orvel::cli
