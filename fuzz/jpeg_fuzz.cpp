// Feeds arbitrary bytes to the JPEG reader: it must refuse or decode within the limits, and
// a failure never hands out an image.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/io/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvel;
    const DecodeLimits limits{.maxImageBytes = 1u << 22};
    Dib d;
    JpegFacts facts;
    const bool ok = DecodeJpeg({data, size}, d, &facts, limits).ok();
    if (ok == d.null()) std::abort();
    if (ok && d.bitCount() != 8 && d.bitCount() != 24) std::abort();
    return 0;
}
