/*
 * Keeps an image's overlay planes in side files next to it, as BMP files made and read by the BMP
 * codec. Saving walks the planes and writes or deletes each one's file; loading looks for each
 * file, checks it against the image and installs it in the record. Plane indices count from 0
 * while the file names count from 1, so index 2 belongs to "OV3".
 */
#include "core/io/overlay_files.h"

#include <cstdio>

#include "core/base/bytes.h"
#include "core/base/file_names.h"
#include "core/base/file_util.h"
#include "core/base/messages.h"
#include "core/io/bmp_codec.h"
#include "core/overlay/plane_operations.h"

namespace orvel {

namespace {

constexpr size_t kFileHeader = 14;
// A plane of the largest image with headers fits well below this.
constexpr uint64_t kMaxBmpBytes = uint64_t{1} << 32;

Status ImageError(const std::string& what, const std::string& reason) {
    return Status(msg::ImageError, MessageArg(what + ": " + reason));
}

}  // namespace

std::string OverlayFileName(const std::string& imagePath, int index) {
    return ReplaceExtension(imagePath, "OV" + std::to_string(index + 1));
}

// Each letter is tested by itself, so "oV2" gives 2 as well; "OV0", "OV5" and longer extensions
// give 0.
int OverlayNumberOfFile(const std::string& path) {
    const std::string ext = FileExtension(path);
    if (ext.size() == 3 && (ext[0] == 'O' || ext[0] == 'o') && (ext[1] == 'V' || ext[1] == 'v') &&
        ext[2] >= '1' && ext[2] <= '4')
        return ext[2] - '0';
    return 0;
}

std::vector<uint8_t> EncodePlaneFile(const Dib& plane) {
    std::vector<uint8_t> out = EncodeBmp(plane);
    // Entry 0 is always black; the reserved bytes of both entries are 0.
    uint8_t* table = out.data() + kFileHeader + kInfoHeaderSize;
    table[0] = table[1] = table[2] = table[3] = 0;
    table[7] = 0;
    return out;
}

Status ReadPlaneFile(const std::string& path, Dib& plane) {
    std::vector<uint8_t> bytes;
    if (Status s = ReadWholeFile(path, bytes, kMaxBmpBytes); !s) return s;
    // Decoding into a local leaves the caller's plane untouched on failure.
    Dib d;
    if (Status s = DecodeBmp(bytes, d); !s)
        return s.id() == msg::ImageError ? ImageError(path, s.arg().text()) : s;
    if (d.bitCount() != 1) return ImageError(path, "not a 1-bit overlay plane");
    plane = std::move(d);
    return {};
}

Status WritePlaneFile(const std::string& path, const Dib& plane) {
    if (plane.null() || plane.bitCount() != 1) return ImageError(path, "not a 1-bit overlay plane");
    return WriteFileAtomic(path, EncodePlaneFile(plane));
}

namespace {
void DeleteSideFile(const std::string& imagePath, int index) {
    const std::string ext = "OV" + std::to_string(index + 1);
    // Both letter cases may exist side by side.
    for (int guard = 0; guard < 3; ++guard) {
        const std::string f = FindSideFile(imagePath, ext);
        if (f.empty()) break;
        std::remove(f.c_str());
    }
}
}  // namespace

void DeleteOverlayFiles(const std::string& imagePath) {
    for (int i = 0; i < kUserOverlayCount; ++i) DeleteSideFile(imagePath, i);
}

Status SaveOverlayFiles(ImageRecord& record, const std::string& imagePath,
                        const std::array<bool, kUserOverlayCount>& flags) {
    // With a count of 0 the function returns before the loop, so side files already on disk are
    // neither written nor deleted.
    if (CountOverlays(record) == 0) return {};
    for (int i = 0; i < kUserOverlayCount; ++i) {
        OverlayPlane& p = record.planes[static_cast<size_t>(i)];
        const std::string name = OverlayFileName(imagePath, i);
        if (flags[static_cast<size_t>(i)] && p.created()) {
            if (Status s = WritePlaneFile(name, p.bitmap); !s) return s;
            p.modified = 0;
        } else {
            DeleteSideFile(imagePath, i);
        }
    }
    return {};
}

Status LoadOverlayFiles(ImageRecord& record, const std::string& imagePath) {
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const std::string name = FindSideFile(imagePath, "OV" + std::to_string(i + 1));
        // An overlay without a file keeps whatever plane the record already holds.
        if (name.empty()) continue;
        Dib plane;
        if (Status s = ReadPlaneFile(name, plane); !s) return s;
        if (plane.width() != record.image.width() || plane.height() != record.image.height())
            return ImageError(name, "the overlay is not the image's size");
        OverlayPlane& p = record.planes[static_cast<size_t>(i)];
        // The colour is read and entry 0 forced to black before the move, which gives the plane's
        // contents away.
        p.rgbColor = ToColorRef(plane.color(1));
        plane.setColor(0, {0, 0, 0});
        p.bitmap = std::move(plane);
        p.displayed = 1;
        p.modified = 0;
    }
    return {};
}

}  // namespace orvel
