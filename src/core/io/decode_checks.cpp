/*
 * Refuses images whose sides or memory needs exceed the limits, before a pixel buffer is created.
 * AllocateDib runs the side check, then the size check, then the allocation, and passes the
 * caller's source location along so that a report points at the decoder that asked.
 */
#include "core/io/decode_checks.h"

namespace orvel {

Status CheckImageSides(int64_t width, int64_t height, std::source_location where) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width < 1 || height < 1)
        return BadImage("the image claims " + size + " pixels; width and height must be at least 1",
                        where);
    if (width > kMaxImageSide || height > kMaxImageSide)
        return BadImage("the image is " + size + " pixels; width and height may be at most " +
                            std::to_string(kMaxImageSide),
                        where);
    return {};
}

Status CheckAllocation(uint64_t bytes, const DecodeLimits& limits, const char* what,
                       std::source_location where) {
    if (bytes > limits.maxImageBytes)
        return BadImage(std::string(what) + " would need " + std::to_string(bytes) +
                            " bytes, more than the limit of " +
                            std::to_string(limits.maxImageBytes),
                        where);
    return {};
}

Status AllocateDib(int64_t width, int64_t height, int bits, const DecodeLimits& limits, Dib& out,
                   std::source_location where) {
    // Must come first: the casts below would turn a negative side into a huge unsigned number.
    if (Status s = CheckImageSides(width, height, where); !s) return s;
    // The info header, four bytes per palette colour and the padded rows, summed in 64 bits so
    // that large images are compared with the limit at their full size.
    const uint64_t bytes = kInfoHeaderSize + 4 * static_cast<uint64_t>(ColorsForDepth(bits)) +
                           DibStride(static_cast<int>(width), bits) * static_cast<uint64_t>(height);
    if (Status s = CheckAllocation(bytes, limits, "the image", where); !s) return s;
    out = DibCreate(static_cast<int>(width), static_cast<int>(height), bits);
    if (out.null()) return Status(msg::InsufficientMemory, {}, where);
    return {};
}

}  // namespace orvel
