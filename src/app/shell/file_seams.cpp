/*
 * Reads and writes image files and the overlay side files that go with them. An image file is a
 * 14-byte header followed by a packed bitmap, which ReadImageFile hands to DibFromMemory and
 * WriteImageFile puts together again. The overlay functions build on these two: they step through
 * the overlay numbers, find or form a side file name, and move one plane at a time between disk
 * and ImageRecord. Failures come back as Status, and the first one ends an overlay load or save.
 */
#include "shell/file_seams.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "base/bytes.h"
#include "base/file_util.h"
#include "io/file_names.h"

namespace orvel {

namespace {

constexpr int kImageError = 16410;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string OverlayExt(int i) { return "OV" + std::to_string(i + 1); }

}  // namespace

Status ReadImageFile(const std::string& path, Dib* out) {
    std::vector<uint8_t> bytes;
    if (Status s = ReadWholeFile(path, bytes); !s) return s;
    // The size test comes first: it makes bytes[0], bytes[1] and the subspan at 14 valid for a
    // short file.
    if (bytes.size() < 14 + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return Status(kImageError, FileNamePart(path) + ": not a bitmap file");
    int error = 0;
    Dib dib = DibFromMemory(std::span<const uint8_t>(bytes).subspan(14), &error);
    if (dib.null()) return Status(kImageError, FileNamePart(path) + ": " + DibErrorText(error));
    *out = std::move(dib);
    return {};
}

Status WriteImageFile(const std::string& path, const Dib& dib, const std::string& format) {
    if (dib.null()) return Status(kImageError, "no image");
    if (format != "BMP")
        return Status(kImageError, FileNamePart(path) + ": format " + format + " not available");
    const auto packed = dib.bytes();
    std::vector<uint8_t> file(14 + packed.size());
    file[0] = 'B';
    file[1] = 'M';
    const auto size = static_cast<uint32_t>(file.size());
    const auto offset = static_cast<uint32_t>(14 + dib.bitsOffset());
    // Both header fields are stored low byte first: a size of 0x1234 becomes 34 12 00 00. Bytes 6
    // to 9 keep the zeros the vector was made with.
    for (int i = 0; i < 4; ++i) {
        file[2 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
        file[10 + static_cast<size_t>(i)] = static_cast<uint8_t>(offset >> (8 * i));
    }
    std::copy(packed.begin(), packed.end(), file.begin() + 14);
    return WriteFileAtomic(path, file);
}

Status LoadOverlaySideFiles(ImageRecord& record, const std::string& imagePath) {
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const std::string side = FindSideFile(imagePath, OverlayExt(i));
        if (side.empty()) continue;
        Dib plane;
        // A missing side file is skipped, but an unreadable or ill-fitting one ends the load;
        // planes filled before it stay in the record.
        if (Status s = ReadImageFile(side, &plane); !s) return s;
        if (plane.bitCount() != 1 || plane.width() != record.width ||
            plane.height() != record.height)
            return Status(kImageError, FileNamePart(side) + ": does not fit the image");
        OverlayPlane& p = record.planes[static_cast<size_t>(i)];
        p.rgbColor = ToColorRef(plane.color(1));
        p.hdib = std::move(plane);
        p.fDisplayed = 1;
        p.fModified = 0;
    }
    return {};
}

void DeleteOverlaySideFiles(const std::string& imagePath) {
    for (int i = 0; i < kUserOverlayCount; ++i) {
        std::string side;
        while (!(side = FindSideFile(imagePath, OverlayExt(i))).empty()) {
            // A file that cannot be removed would be found again and again, so a failed removal
            // must leave the loop.
            if (std::remove(side.c_str()) != 0) break;
        }
    }
}

Status SaveOverlaySideFiles(const ImageRecord& record, const std::string& imagePath,
                            const std::array<bool, 4>& keep) {
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const OverlayPlane& p = record.planes[static_cast<size_t>(i)];
        if (!keep[static_cast<size_t>(i)] || !p.created()) continue;
        Dib plane = p.hdib;
        // The overlay colour travels as colour 1 of the bitmap, where LoadOverlaySideFiles reads
        // it back into rgbColor.
        plane.setColor(0, Rgb{});
        plane.setColor(1, ToRgb(p.rgbColor));
        if (Status s = WriteImageFile(ReplaceExtension(imagePath, Upper(OverlayExt(i))), plane,
                                      "BMP");
            !s)
            return s;
    }
    return {};
}

bool CanMergeOverlays(const ImageRecord&) { return false; }

Status MergeOverlaysInto(Dib&, const ImageRecord&) {
    return Status(kInternalErrorClass, "Merging overlays is not available yet");
}

Status LoadCalibrationSideFile(ImageRecord&, const std::string&) { return {}; }
Status SaveCalibrationSideFile(const ImageRecord&, const std::string&) { return {}; }

}  // namespace orvel
