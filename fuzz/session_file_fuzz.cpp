// Feeds arbitrary bytes to the session reader and the restore that follows. The input is the
// session file's text, then a NUL byte, then the bytes of an image file: every image item of
// the session that names "image" opens those bytes, as the program's restore would, with the
// overlay and calibration side files it looks for.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "core/base/profile.h"
#include "core/image/image_record.h"
#include "core/io/calibration_file.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"
#include "scratch_folder.h"
#include "core/io/session.h"

namespace {
const std::string& Folder() { return FuzzScratchFolder("orvel_fuzz_session_"); }

class FuzzHost final : public orvel::SessionHost {
  public:
    int RestoreImage(const orvel::SessionImage& item, double zoom,
                     const std::optional<orvel::SessionRect>& rect, uint32_t) override {
        if (!(zoom > 0) || zoom > 64) std::abort();
        if (rect && (rect->left > rect->right || rect->top > rect->bottom)) std::abort();
        if (item.file != "image" || ++opened > 2) return orvel::kItemOpenFailed;
        const std::string path = Folder() + "/image.tif";
        orvel::ImageFileRequest request;
        request.path = path;
        request.limits.maxImageBytes = 64 << 20;
        if (!orvel::ImageFileOpen(request).ok()) return orvel::kItemOpenFailed;
        orvel::ImageRecord record = orvel::CreateImageRecord(path, zoom);
        record.SetImage(std::move(request.dib));
        (void)orvel::LoadOverlayFiles(record, path);
        (void)orvel::LoadCalibrationFile(path, &record.calibration);
        return orvel::kItemDone;
    }
    std::vector<orvel::SessionImage> DescribeImages() override { return {}; }
    int opened = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textSize = nul ? static_cast<size_t>(nul - data) : size;
    const std::string_view text(reinterpret_cast<const char*>(data), textSize);
    if (nul) {
        if (std::FILE* f = std::fopen((Folder() + "/image.tif").c_str(), "wb")) {
            std::fwrite(nul + 1, 1, size - textSize - 1, f);
            std::fclose(f);
        }
    }
    const orvel::Session session = orvel::ReadSession(orvel::Profile::Parse(text));
    if (session.images.size() > static_cast<size_t>(orvel::kMaxSessionImages)) std::abort();
    FuzzHost host;
    const orvel::RestoreResult r = orvel::RestoreSessionImages(session, host, 1000, 700);
    if (r.statuses.size() != session.images.size() || r.restored > host.opened) std::abort();
    std::remove((Folder() + "/image.tif").c_str());
    return 0;
}
