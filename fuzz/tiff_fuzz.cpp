// Feeds arbitrary bytes to the TIFF reader. Whatever it accepts must survive a write and a
// second read unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "io/tiff_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvel;
    const DecodeLimits limits{.maxImageBytes = 32u << 20};
    Dib d;
    if (!DecodeTiff({data, size}, d, nullptr, limits).ok()) {
        if (!d.null()) std::abort();
        return 0;
    }
    std::vector<uint8_t> file;
    Dib again;
    if (!EncodeTiff(d, file).ok() || !DecodeTiff(file, again, nullptr, limits).ok() || !(again == d))
        std::abort();
    return 0;
}
