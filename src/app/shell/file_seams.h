#pragma once
// The image-file, side-file and merge operations the shell calls, in one place, so the shell
// does not depend on how the codecs and side files are organised.

#include <array>
#include <string>

#include "base/status.h"
#include "image/image_record.h"

namespace orvel {

/// Reads an image file (any supported format) into `out`.
Status ReadImageFile(const std::string& path, Dib* out);
/// Writes `dib` to `path` in `format` ("TIF", "BMP" or "RLE"), through a temporary file.
Status WriteImageFile(const std::string& path, const Dib& dib, const std::string& format);

/// Loads the overlay side files of `imagePath` (found in either case) into the record's
/// empty planes.
Status LoadOverlaySideFiles(ImageRecord& record, const std::string& imagePath);
/// Removes the four overlay side files of `imagePath` (any case).
void DeleteOverlaySideFiles(const std::string& imagePath);
/// Writes a side file (".OV1" … ".OV4") for every existing overlay whose `keep` flag is set.
Status SaveOverlaySideFiles(const ImageRecord& record, const std::string& imagePath,
                            const std::array<bool, 4>& keep);
/// Burns the shown overlays of `record` into `image` (an 8-bit copy of its pixels with the
/// LUT as colour table).
Status MergeOverlaysInto(Dib& image, const ImageRecord& record);
/// Whether merging is available for this record's image.
bool CanMergeOverlays(const ImageRecord& record);

/// Loads the calibration side file (".CAL", either case) when there is one.
Status LoadCalibrationSideFile(ImageRecord& record, const std::string& imagePath);
/// Writes the calibration side file ".CAL".
Status SaveCalibrationSideFile(const ImageRecord& record, const std::string& imagePath);

}  // namespace orvel
