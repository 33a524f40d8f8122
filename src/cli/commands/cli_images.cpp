#include "commands/cli_images.h"

#include <vector>

#include "base/bytes.h"
#include "base/file_util.h"

namespace orvel::cli {

namespace {
constexpr size_t kFileHeader = 14;
}

Status ReadBmpFile(const std::string& path, Dib* out) {
    std::vector<uint8_t> data;
    if (Status s = ReadWholeFile(path, data, uint64_t{1} << 31); !s) return s;
    if (data.size() < kFileHeader + kInfoHeaderSize || data[0] != 'B' || data[1] != 'M')
        return Status(16410, path + ": not a BMP file");
    int error = 0;
    const std::span<const uint8_t> packed(data.data() + kFileHeader, data.size() - kFileHeader);
    Dib d = DibFromMemory(packed, &error);
    if (d.null()) return Status(16410, path + ": " + DibErrorText(error));
    *out = std::move(d);
    return {};
}

Status ReadImageFile(const std::string& path, Dib* out) {
    Dib d;
    if (Status s = ReadBmpFile(path, &d); !s) return s;
    if (d.bitCount() != 8 && d.bitCount() != 24)
        return Status(16410, path + ": an 8- or 24-bit image is needed");
    *out = std::move(d);
    return {};
}

Status ReadPlaneFile(const std::string& path, Dib* out, int width, int height) {
    Dib d;
    if (Status s = ReadBmpFile(path, &d); !s) return s;
    if (d.bitCount() != 1) return Status(16410, path + ": not a 1-bit overlay plane");
    if (width > 0 && (d.width() != width || d.height() != height))
        return Status(16410, path + ": the plane is " + std::to_string(d.width()) + " x " +
                                 std::to_string(d.height()) + ", the image " +
                                 std::to_string(width) + " x " + std::to_string(height));
    *out = std::move(d);
    return {};
}

Status WriteBmpFile(const std::string& path, const Dib& dib) {
    const std::span<const uint8_t> packed = dib.bytes();
    std::vector<uint8_t> file(kFileHeader + packed.size());
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(&file[2], static_cast<uint32_t>(file.size()));
    PutLe32(&file[10], static_cast<uint32_t>(kFileHeader + dib.bitsOffset()));
    std::copy(packed.begin(), packed.end(), file.begin() + kFileHeader);
    return WriteFileAtomic(path, file);
}

}  // namespace orvel::cli
