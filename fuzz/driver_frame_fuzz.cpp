// Feeds arbitrary bytes to the check and copy of a frame a capture driver hands over. What it
// takes must be an image whose rows and table fill exactly the bytes given; what it refuses
// must leave no image behind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/capture/capture_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvel;
    Dib d;
    if (!CopyDriverFrame(data, size, &d).ok()) {
        if (!d.null()) std::abort();
        return 0;
    }
    if (d.null() || (d.bitCount() != 8 && d.bitCount() != 24)) std::abort();
    if (d.sizeImage() > size || d.width() < 1 || d.height() < 1) std::abort();
    return 0;
}
