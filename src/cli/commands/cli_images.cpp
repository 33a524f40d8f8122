/*
 * Loads images and overlay planes through the shared readers and refuses those that do not suit
 * measuring. Both functions fill a local Dib and move it to the caller only after the checks pass,
 * so a failure leaves *out untouched. A plane's size is compared only when width is above 0.
 */
#include "cli/commands/cli_images.h"

#include "core/base/msg.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"

namespace orvel::cli {

Status ReadMeasureImage(const std::string& path, Dib* out) {
    Dib d;
    if (Status s = ReadImage(path, d); !s) return s;
    if (d.bitCount() != 8 && d.bitCount() != 24)
        return Status(msg::ImageError, path + ": an 8- or 24-bit image is needed");
    *out = std::move(d);
    return {};
}

Status ReadMeasurePlane(const std::string& path, Dib* out, int width, int height) {
    Dib d;
    if (Status s = ReadPlaneFile(path, d); !s) return s;
    if (width > 0 && (d.width() != width || d.height() != height))
        return Status(msg::ImageError, path + ": the plane is " + std::to_string(d.width()) +
                                           " x " + std::to_string(d.height()) + ", the image " +
                                           std::to_string(width) + " x " + std::to_string(height));
    *out = std::move(d);
    return {};
}

}  // namespace orvel::cli
