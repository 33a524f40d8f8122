/*
 * Reads and writes BMP and DIB files by converting between the file layout and the packed bitmap
 * that Dib holds. Loading checks the extension and the signature, then parses everything after the
 * 14-byte file header; saving builds that header again in front of the image's bytes. Failures
 * come back as a Status, and the caller's image is replaced only after a successful load.
 */
#include "commands/process_images.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/bytes.h"
#include "base/file_util.h"
#include "base/messages.h"

namespace orvel::cli {
namespace {

constexpr size_t kFileHeader = 14;

// A dot before the last slash belongs to a folder, so "scans.v1/cell" has no extension, while
// "a/Cell.BMP" gives "bmp".
std::string Extension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = path.substr(dot + 1);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    return e;
}

Status ImageError(const std::string& path, const std::string& why) {
    return Status(kImageErrorClass, path + ": " + why);
}

}  // namespace

Status LoadProcessImage(const std::string& path, Dib& out) {
    const std::string ext = Extension(path);
    if (ext != "bmp" && ext != "dib")
        return ImageError(path, "only BMP and DIB files can be read by this command for now");
    std::vector<uint8_t> data;
    if (Status s = ReadWholeFile(path, data); !s) return s;
    if (data.size() < kFileHeader + kInfoHeaderSize || data[0] != 'B' || data[1] != 'M')
        return ImageError(path, "not a BMP file");
    int error = 0;
    // The file header is skipped, not interpreted: its size and offset fields are not used to find
    // the pixels.
    Dib d = DibFromMemory(std::span<const uint8_t>(data).subspan(kFileHeader), &error);
    if (d.null()) return ImageError(path, DibErrorText(error));
    out = std::move(d);
    return {};
}

Status SaveProcessImage(const std::string& path, const Dib& image) {
    const std::string ext = Extension(path);
    if (ext != "bmp" && ext != "dib")
        return ImageError(path, "only BMP and DIB files can be written by this command for now");
    if (image.null()) return ImageError(path, "no image to write");
    const auto packed = image.bytes();
    // The vector starts as zeros, which leaves the reserved header bytes 6 to 9 at 0.
    std::vector<uint8_t> file(kFileHeader + packed.size());
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file.data() + 2, static_cast<uint32_t>(file.size()));
    // The offset counts from the start of the file. With a 40-byte info header and 256 colours of
    // 4 bytes, it is 14 + 40 + 1024 = 1078.
    PutLe32(file.data() + 10, static_cast<uint32_t>(kFileHeader + image.bitsOffset()));
    std::copy(packed.begin(), packed.end(), file.begin() + kFileHeader);
    return WriteFileAtomic(path, file);
}

}  // namespace orvel::cli
