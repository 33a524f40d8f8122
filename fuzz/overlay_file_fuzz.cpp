// Feeds arbitrary bytes to the overlay side-file loader as the ".OV1" file of a small image
// whose size comes from the first two bytes. Whatever it installs is a 1-bit plane of the
// image's size; a refused file installs nothing.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/image/image_record.h"
#include "core/io/overlay_files.h"
#include "scratch_folder.h"

namespace {
const std::string& Folder() { return FuzzScratchFolder("orvel_fuzz_overlay_"); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int w = 1 + data[0] % 64, h = 1 + data[1] % 64;
    const std::string image = Folder() + "/img.tif", side = Folder() + "/img.OV1";
    if (std::FILE* f = std::fopen(side.c_str(), "wb")) {
        std::fwrite(data + 2, 1, size - 2, f);
        std::fclose(f);
    }
    orvel::ImageRecord record = orvel::CreateImageRecord(image);
    record.SetImage(orvel::DibCreate(w, h, 8));
    const orvel::Status s = orvel::LoadOverlayFiles(record, image);
    const orvel::Dib& plane = record.planes[0].bitmap;
    if (s.ok() && !plane.null() &&
        (plane.bitCount() != 1 || plane.width() != w || plane.height() != h))
        std::abort();
    if (!s.ok() && !plane.null()) std::abort();
    std::remove(side.c_str());
    return 0;
}
