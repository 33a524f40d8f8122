/*
 * Converts a calibration to and from a fixed-size byte block and keeps that block in a side file
 * next to an image. Saving goes from the image path to a side file name, then through the encoder
 * to an atomic write; loading finds the file, reads it whole and hands the bytes to the decoder,
 * which checks them before the caller's object is set. Encoder and decoder share the offset
 * constants, so a change to one field's place or order has to be made in both.
 */
#include "core/io/calibration_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/base/bytes.h"
#include "core/base/file_names.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"

namespace orvel {

namespace {

// Fields are packed with no padding: an offset is the previous one plus that field's size, as in
// 39 + 6 * 8 = 87 for the pixel points. Many doubles therefore start at odd addresses, which is
// why values go through the byte helpers and not through a struct or pointer cast.
constexpr size_t kHeaderField = 35;
constexpr size_t kOnOffset = 35, kModeOffset = 37, kTransformOffset = 39;
constexpr size_t kPixelOffset = 87, kCalibratedOffset = 123, kAspectOffset = 267;
constexpr size_t kLengthUnitOffset = 291, kAreaUnitOffset = 331, kIntensityOnOffset = 371;
constexpr size_t kTableOffset = 373, kIntensityUnitOffset = 2421;

// Writes no terminator itself: the buffer must already be zeroed, and the cut at width - 1 leaves
// at least one 0 at the end. A 50-byte unit in a 40-byte field keeps its first 39 bytes.
void PutText(uint8_t* p, size_t width, const std::string& s) {
    const size_t n = std::min(s.size(), width - 1);
    std::memcpy(p, s.data(), n);
}

// The search for the NUL is bounded by the field, so a damaged text cannot run on into the next
// field. On false `*out` is left alone.
bool GetText(const uint8_t* p, size_t width, std::string* out) {
    const void* nul = std::memchr(p, 0, width);
    if (!nul) return false;
    out->assign(reinterpret_cast<const char*>(p),
                static_cast<size_t>(static_cast<const uint8_t*>(nul) - p));
    return true;
}

bool TransformUsable(const Calibration& c) {
    for (double v : {c.a11, c.a12, c.c1, c.a21, c.a22, c.c2})
        if (!std::isfinite(v)) return false;
    // The determinant is compared with the size of its own two products, so the test does not
    // depend on the unit of length. Rows (1, 2) and (2, 4) give 4 - 4 = 0 against a scale of 8 and
    // fail; a diagonal of 1e-9 gives 1e-18 against a bound of 1e-30 and passes.
    const double det = c.a11 * c.a22 - c.a12 * c.a21;
    const double scale = std::abs(c.a11 * c.a22) + std::abs(c.a12 * c.a21);
    // Written as a negated "greater than" so that a NaN from overflowing products is refused too,
    // as is an all-zero matrix, where 0 > 0 is false.
    if (!(std::abs(det) > 1e-12 * scale)) return false;
    return std::hypot(c.a11, c.a21) > 0.0 && std::hypot(c.a12, c.a22) > 0.0;
}

}  // namespace

std::vector<uint8_t> EncodeCalibrationBlock(const Calibration& cal) {
    std::vector<uint8_t> b(kCalibrationBlockSize, 0);
    uint8_t* p = b.data();
    PutText(p, kHeaderField, kCalibrationHeader);
    PutLe16(p + kOnOffset, static_cast<uint16_t>(cal.spatialOn));
    PutLe16(p + kModeOffset, static_cast<uint16_t>(cal.mode));
    const double t[6] = {cal.a11, cal.a12, cal.c1, cal.a21, cal.a22, cal.c2};
    for (int i = 0; i < 6; ++i) PutLeDouble(p + kTransformOffset + 8 * i, t[i]);
    for (int i = 0; i < 3; ++i)
        for (int m = 0; m < 3; ++m) {
            // Point i = 2 of column m = 1 lies at 87 + 24 + 4 = 115 here and at 123 + 96 + 16 =
            // 235 in the calibrated points.
            uint8_t* q = p + kPixelOffset + 12 * i + 4 * m;
            PutLe16(q, static_cast<uint16_t>(cal.pixel[i][m].x));
            PutLe16(q + 2, static_cast<uint16_t>(cal.pixel[i][m].y));
            uint8_t* r = p + kCalibratedOffset + 48 * i + 16 * m;
            PutLeDouble(r, cal.calibrated[i][m].x);
            PutLeDouble(r + 8, cal.calibrated[i][m].y);
        }
    for (int i = 0; i < 3; ++i) PutLeDouble(p + kAspectOffset + 8 * i, cal.aspect[i]);
    PutText(p + kLengthUnitOffset, kCalTextField, cal.lengthUnit);
    PutText(p + kAreaUnitOffset, kCalTextField, cal.areaUnit);
    PutLe16(p + kIntensityOnOffset, static_cast<uint16_t>(cal.intensityOn));
    for (int g = 0; g < 256; ++g) PutLeDouble(p + kTableOffset + 8 * g, cal.intensity[g]);
    PutText(p + kIntensityUnitOffset, kCalTextField, cal.intensityUnit);
    return b;
}

Status DecodeCalibrationBlock(std::span<const uint8_t> block, Calibration* out,
                              const std::string& name) {
    // A block of another length was written by something else, or damaged: either way its
    // fields cannot be trusted to lie where they are read.
    if (block.size() != kCalibrationBlockSize) return Status(msg::CalibrationFileBadVersion, name);
    const uint8_t* p = block.data();
    std::string header;
    if (!GetText(p, kHeaderField, &header) || header != kCalibrationHeader)
        return Status(msg::CalibrationFileInvalid, name);
    // Filled as a local so that a refusal further down leaves the caller's object unchanged.
    Calibration c;
    c.spatialOn = GetLeS16(p + kOnOffset);
    c.mode = GetLeS16(p + kModeOffset);
    // The mode is checked even when spatial calibration is off. The range test relies on the mode
    // constants being consecutive.
    if (c.mode < kCalRaw || c.mode > kCalThreePoints)
        return Status(msg::CalibrationFileInvalid, name);
    double* t[6] = {&c.a11, &c.a12, &c.c1, &c.a21, &c.a22, &c.c2};
    for (int i = 0; i < 6; ++i) *t[i] = GetLeDouble(p + kTransformOffset + 8 * i);
    for (int i = 0; i < 3; ++i)
        for (int m = 0; m < 3; ++m) {
            const uint8_t* q = p + kPixelOffset + 12 * i + 4 * m;
            c.pixel[i][m] = {GetLeS16(q), GetLeS16(q + 2)};
            const uint8_t* r = p + kCalibratedOffset + 48 * i + 16 * m;
            c.calibrated[i][m] = {GetLeDouble(r), GetLeDouble(r + 8)};
        }
    for (int i = 0; i < 3; ++i) c.aspect[i] = GetLeDouble(p + kAspectOffset + 8 * i);
    if (!GetText(p + kLengthUnitOffset, kCalTextField, &c.lengthUnit) ||
        !GetText(p + kAreaUnitOffset, kCalTextField, &c.areaUnit) ||
        !GetText(p + kIntensityUnitOffset, kCalTextField, &c.intensityUnit))
        return Status(msg::CalibrationFileInvalid, name);
    c.intensityOn = GetLeS16(p + kIntensityOnOffset);
    for (int g = 0; g < 256; ++g) c.intensity[g] = GetLeDouble(p + kTableOffset + 8 * g);
    // The transform matters just when the spatial flag is nonzero; a block with it off may hold an
    // all-zero matrix and still load.
    if (c.spatialOn && !TransformUsable(c)) return Status(msg::CalibrationFileInvalid, name);
    *out = c;
    return {};
}

std::string CalibrationFileName(const std::string& imagePath) {
    const std::string existing = FindSideFile(imagePath, "CAL");
    if (!existing.empty()) return existing;
    const std::string ext = FileExtension(imagePath);
    // The first letter of the image's extension decides: "a.tif" gives "a.cal", "a.Tif" gives
    // "a.CAL", and a name with no extension gets "CAL". The cast keeps bytes above 127 from
    // reaching islower as negative values.
    const bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext[0]));
    return ReplaceExtension(imagePath, lower ? "cal" : "CAL");
}

Status WriteCalibrationFile(const std::string& path, const Calibration& cal) {
    const std::vector<uint8_t> block = EncodeCalibrationBlock(cal);
    Status s = WriteFileAtomic(path, block);
    if (s.ok()) return s;
    return Status(FileExists(path) ? msg::ErrorWritingFile : msg::DataFileNotCreated, path);
}

Status ReadCalibrationFile(const std::string& path, Calibration* cal) {
    std::vector<uint8_t> data;
    std::error_code ec;
    // Asked before the read, with the overload that does not throw, so a failed read can be told
    // apart: an existing file becomes a bad-version report, a missing one keeps the reader's own
    // status.
    const bool exists = std::filesystem::exists(path, ec);
    Status s = ReadWholeFile(path, data, 1 << 20);
    if (s.ok())
        s = DecodeCalibrationBlock(data, cal, path);
    else if (exists)
        s = Status(msg::CalibrationFileBadVersion, path);
    // A file that is not there is reported as missing, not as damaged.
    if (!s.ok()) *cal = DefaultCalibration();
    return s;
}

Status SaveCalibrationFile(const std::string& imagePath, const Calibration& cal) {
    if (cal.spatialOn || cal.intensityOn)
        return WriteCalibrationFile(CalibrationFileName(imagePath), cal);
    // With both calibrations off, a side file left behind would be found and applied when the
    // image is next loaded.
    DeleteCalibrationFile(imagePath);
    return {};
}

Status LoadCalibrationFile(const std::string& imagePath, Calibration* cal) {
    const std::string path = FindSideFile(imagePath, "CAL");
    if (path.empty()) return {};
    return ReadCalibrationFile(path, cal);
}

void DeleteCalibrationFile(const std::string& imagePath) {
    // One file goes per pass, so side files in both letter cases are removed. A failed removal
    // ends the loop, since the same file would otherwise be found again without end.
    for (;;) {
        const std::string path = FindSideFile(imagePath, "CAL");
        if (path.empty()) return;
        if (std::remove(path.c_str()) != 0) return;
    }
}

}  // namespace orvel
