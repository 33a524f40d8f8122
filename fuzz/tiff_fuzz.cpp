// Feeds arbitrary bytes to the TIFF reader. Whatever it accepts must survive a write and a
// second read with the same size, depth, table and pixels (the resolution is rounded through
// the file's units, so the header may differ).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/io/tiff_codec.h"

namespace {
bool SamePicture(const orvel::Dib& a, const orvel::Dib& b) {
    const auto x = a.bytes(), y = b.bytes();
    return a.width() == b.width() && a.height() == b.height() && a.bitCount() == b.bitCount() &&
           x.size() == y.size() &&
           std::memcmp(x.data() + orvel::kInfoHeaderSize, y.data() + orvel::kInfoHeaderSize,
                       x.size() - orvel::kInfoHeaderSize) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvel;
    const DecodeLimits limits{.maxImageBytes = 1u << 20};
    Dib d;
    if (!DecodeTiff({data, size}, d, nullptr, limits).ok()) {
        if (!d.null()) std::abort();
        return 0;
    }
    std::vector<uint8_t> file;
    Dib again;
    if (!EncodeTiff(d, file).ok() || !DecodeTiff(file, again, nullptr, limits).ok() ||
        !SamePicture(again, d))
        std::abort();
    return 0;
}
