#pragma once
// The images and planes of the measuring commands, read through the shared image files and
// overlay side files with the checks measuring needs.

#include <string>

#include "core/base/status.h"
#include "core/image/dib.h"

namespace orvel::cli {

/// Reads an image for measuring (8 or 24 bits).
Status ReadMeasureImage(const std::string& path, Dib* out);

/// Reads a 1-bit overlay plane side file; `width`, `height` (when > 0) must match.
Status ReadMeasurePlane(const std::string& path, Dib* out, int width = 0, int height = 0);

}  // namespace orvel::cli
