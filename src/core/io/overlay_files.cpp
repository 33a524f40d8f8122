#include "io/overlay_files.h"

#include <cstdio>

#include "base/bytes.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "io/file_names.h"
#include "overlay/plane_operations.h"

namespace orvel {

namespace {

constexpr size_t kFileHeader = 14;
// A plane of the largest image with headers fits well below this.
constexpr uint64_t kMaxBmpBytes = uint64_t{1} << 32;

Status ImageError(const std::string& what, const std::string& reason) {
    return Status(kImageErrorClass, MessageArg(what + ": " + reason));
}

}  // namespace

std::string OverlayFileName(const std::string& imagePath, int index) {
    return ReplaceExtension(imagePath, "OV" + std::to_string(index + 1));
}

int OverlayNumberOfFile(const std::string& path) {
    const std::string ext = FileExtension(path);
    if (ext.size() == 3 && (ext[0] == 'O' || ext[0] == 'o') && (ext[1] == 'V' || ext[1] == 'v') &&
        ext[2] >= '1' && ext[2] <= '4')
        return ext[2] - '0';
    return 0;
}

std::vector<uint8_t> EncodeBmpFile(const Dib& dib) {
    const std::span<const uint8_t> packed = dib.bytes();
    std::vector<uint8_t> out(kFileHeader + packed.size());
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out.data() + 2, static_cast<uint32_t>(out.size()));
    PutLe32(out.data() + 10, static_cast<uint32_t>(kFileHeader + dib.bitsOffset()));
    std::copy(packed.begin(), packed.end(), out.begin() + kFileHeader);
    uint8_t* h = out.data() + kFileHeader;
    PutLe32(h, 40);
    PutLe16(h + 12, 1);
    PutLe16(h + 14, static_cast<uint16_t>(dib.bitCount()));
    PutLe32(h + 16, 0);
    return out;
}

std::vector<uint8_t> EncodePlaneFile(const Dib& plane) {
    std::vector<uint8_t> out = EncodeBmpFile(plane);
    // Entry 0 is always black; the reserved bytes of both entries are 0.
    uint8_t* table = out.data() + kFileHeader + kInfoHeaderSize;
    table[0] = table[1] = table[2] = table[3] = 0;
    table[7] = 0;
    return out;
}

Status DecodeBmpFile(std::span<const uint8_t> bytes, Dib& out, const std::string& what) {
    if (bytes.size() < kFileHeader + kInfoHeaderSize) return ImageError(what, "file too short");
    if (bytes[0] != 'B' || bytes[1] != 'M') return ImageError(what, "not a BMP file");
    const uint8_t* info = bytes.data() + kFileHeader;
    const size_t infoSize = GetLe32(info);
    const uint32_t offBits = GetLe32(bytes.data() + 10);
    if (infoSize < kInfoHeaderSize || infoSize > bytes.size() - kFileHeader)
        return ImageError(what, "bad header size");
    const int bits = GetLe16(info + 14);
    const uint32_t compression = GetLe32(info + 16);
    if (compression != 0) return ImageError(what, "compressed bitmaps are not read here");
    if (bits != 1 && bits != 8 && bits != 24) return ImageError(what, "unsupported depth");
    const int colors = ColorsForDepth(bits);
    uint32_t used = GetLe32(info + 32);
    if (used == 0 || bits == 24) used = static_cast<uint32_t>(colors);
    if (used > static_cast<uint32_t>(colors)) return ImageError(what, "bad colour table");
    const size_t tableEnd = kFileHeader + infoSize + 4 * static_cast<size_t>(used);
    if (tableEnd > bytes.size() || offBits < tableEnd || offBits > bytes.size())
        return ImageError(what, "bad bits offset");
    const auto width = static_cast<int32_t>(GetLe32(info + 4));
    const auto height = static_cast<int32_t>(GetLe32(info + 8));
    const int64_t h = height < 0 ? -static_cast<int64_t>(height) : height;
    if (width < 1 || width > kMaxImageSide || h < 1 || h > kMaxImageSide)
        return ImageError(what, "bad image size");
    const size_t need = DibStride(width, bits) * static_cast<size_t>(h);
    if (bytes.size() - offBits < need) return ImageError(what, "file truncated");
    // Header and table followed at once by the bits, as the bitmap layer takes them.
    std::vector<uint8_t> packed;
    packed.reserve(tableEnd - kFileHeader + need);
    packed.insert(packed.end(), bytes.begin() + kFileHeader,
                  bytes.begin() + static_cast<ptrdiff_t>(tableEnd));
    packed.insert(packed.end(), bytes.begin() + offBits,
                  bytes.begin() + static_cast<ptrdiff_t>(offBits + need));
    int error = 0;
    Dib d = DibFromMemory(packed, &error);
    if (d.null()) return ImageError(what, DibErrorText(error));
    out = std::move(d);
    return {};
}

Status ReadPlaneFile(const std::string& path, Dib& plane) {
    std::vector<uint8_t> bytes;
    if (Status s = ReadWholeFile(path, bytes, kMaxBmpBytes); !s) return s;
    Dib d;
    if (Status s = DecodeBmpFile(bytes, d, path); !s) return s;
    if (d.bitCount() != 1) return ImageError(path, "not a 1-bit overlay plane");
    plane = std::move(d);
    return {};
}

Status WritePlaneFile(const std::string& path, const Dib& plane) {
    if (plane.null() || plane.bitCount() != 1) return ImageError(path, "not a 1-bit overlay plane");
    return WriteFileAtomic(path, EncodePlaneFile(plane));
}

Status ReadBmpImage(const std::string& path, Dib& image) {
    std::vector<uint8_t> bytes;
    if (Status s = ReadWholeFile(path, bytes, kMaxBmpBytes); !s) return s;
    return DecodeBmpFile(bytes, image, path);
}

Status WriteBmpImage(const std::string& path, const Dib& image) {
    if (image.null()) return ImageError(path, "no image");
    return WriteFileAtomic(path, EncodeBmpFile(image));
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
    if (CountOverlays(record) == 0) return {};
    for (int i = 0; i < kUserOverlayCount; ++i) {
        OverlayPlane& p = record.planes[static_cast<size_t>(i)];
        const std::string name = OverlayFileName(imagePath, i);
        if (flags[static_cast<size_t>(i)] && p.created()) {
            if (Status s = WritePlaneFile(name, p.hdib); !s) return s;
            p.fModified = 0;
        } else {
            DeleteSideFile(imagePath, i);
        }
    }
    return {};
}

Status LoadOverlayFiles(ImageRecord& record, const std::string& imagePath) {
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const std::string name = FindSideFile(imagePath, "OV" + std::to_string(i + 1));
        if (name.empty()) continue;
        Dib plane;
        if (Status s = ReadPlaneFile(name, plane); !s) return s;
        if (plane.width() != record.hbi.width() || plane.height() != record.hbi.height())
            return ImageError(name, "the overlay is not the image's size");
        OverlayPlane& p = record.planes[static_cast<size_t>(i)];
        p.rgbColor = ToColorRef(plane.color(1));
        plane.setColor(0, {0, 0, 0});
        p.hdib = std::move(plane);
        p.fDisplayed = 1;
        p.fModified = 0;
    }
    return {};
}

}  // namespace orvel
