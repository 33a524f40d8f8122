// Feeds arbitrary bytes to the BMP/DIB/RLE reader. Whatever it accepts must survive a write
// and a second read unchanged, uncompressed and (for 8 bits) RLE8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "io/bmp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvel;
    const DecodeLimits limits{.maxImageBytes = 1u << 20};
    Dib d;
    if (!DecodeBmp({data, size}, d, nullptr, limits).ok()) {
        if (!d.null()) std::abort();  // a failure never hands out an image
        return 0;
    }
    for (bool rle : {false, true}) {
        Dib again;
        if (!DecodeBmp(EncodeBmp(d, rle), again, nullptr, limits).ok() || !(again == d))
            std::abort();
    }
    return 0;
}
