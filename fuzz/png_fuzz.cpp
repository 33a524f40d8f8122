// Feeds arbitrary bytes to the PNG reader. Whatever it accepts must survive a write and a
// second read unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/io/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvel;
    const DecodeLimits limits{.maxImageBytes = 1u << 20};
    Dib d;
    if (!DecodePng({data, size}, d, nullptr, limits).ok()) {
        if (!d.null()) std::abort();  // a failure never hands out an image
        return 0;
    }
    std::vector<uint8_t> file;
    Dib again;
    if (!EncodePng(d, file).ok() || !DecodePng(file, again, nullptr, limits).ok() || !(again == d))
        std::abort();
    return 0;
}
