#pragma once
// The calibration side file: the image's path with the extension "CAL", holding exactly the
// 2461-byte calibration block, little-endian, doubles as IEEE 754:
//   0    35  header "Orvel Calibration Data\n", NUL-terminated
//   35    2  spatial calibration on          37    2  spatial mode (159 … 162)
//   39   48  a11, a12, c1, a21, a22, c2
//   87   36  pixel points: point i of column m at 87 + 12·i + 4·m, x then y (signed 16-bit)
//   123 144  calibrated points: point i of column m at 123 + 48·i + 16·m, X then Y
//   267  24  0, aspect ratio, default aspect ratio
//   291  40  length unit     331  40  area unit      (NUL-terminated texts)
//   371   2  intensity calibration on       373 2048  intensity table (256 doubles)
//   2421 40  intensity unit

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/image/calibration.h"

namespace orvel {

inline constexpr size_t kCalibrationBlockSize = 2461;
inline constexpr const char* kCalibrationHeader = "Orvel Calibration Data\n";

/// The block of `cal`, field by field at its offsets, with the header filled in. Texts
/// longer than 39 bytes are cut; unused bytes are 0.
std::vector<uint8_t> EncodeCalibrationBlock(const Calibration& cal);

/// Reads a block. Fewer than 2461 bytes give msg::CalibrationFileBadVersion; a different header, a
/// text field with no NUL within its width, or a calibration marked on whose transform is not
/// finite and invertible or has a zero step length give msg::CalibrationFileInvalid. `*out` is set
/// only on success. `name` is the file named in the message.
Status DecodeCalibrationBlock(std::span<const uint8_t> block, Calibration* out,
                              const std::string& name = {});

/// The side file's name for an image: an existing side file in either letter case, else
/// the extension "CAL" in the letter case of the image's extension.
std::string CalibrationFileName(const std::string& imagePath);

/// Writes `cal` to `path` (through a temporary file). msg::DataFileNotCreated when it cannot be
/// created, msg::ErrorWritingFile on a write error; the argument is the path.
Status WriteCalibrationFile(const std::string& path, const Calibration& cal);

/// Reads `path` into `*cal`. A file that does not exist gives the file error (msg::ImageError,
/// "Can't open …"), one that cannot be read or is short msg::CalibrationFileBadVersion, a foreign
/// or damaged one msg::CalibrationFileInvalid; on any failure `*cal` becomes the defaults.
Status ReadCalibrationFile(const std::string& path, Calibration* cal);

/// Saving an image: writes the side file when the spatial or the intensity calibration is
/// on, otherwise deletes an existing side file.
Status SaveCalibrationFile(const std::string& imagePath, const Calibration& cal);

/// Opening an image: a missing side file leaves `*cal` as it is; otherwise as
/// ReadCalibrationFile.
Status LoadCalibrationFile(const std::string& imagePath, Calibration* cal);

/// Removes the side file of `imagePath` if there is one.
void DeleteCalibrationFile(const std::string& imagePath);

}  // namespace orvel
