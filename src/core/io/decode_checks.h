#pragma once
// Checks the image-file decoders share: the report for a bad file, the side limit and the
// allocation limit, applied before any pixel buffer is made.

#include <cstdint>
#include <source_location>
#include <string>

#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/io/bmp_codec.h"

namespace orvel {

/// A bad-file report: msg::ImageError with `text` saying what is wrong.
inline Status BadImage(std::string text,
                       std::source_location where = std::source_location::current()) {
    return Status(msg::ImageError, std::move(text), where);
}

/// Width and height must lie in 1 … kMaxImageSide; the text names the limit.
Status CheckImageSides(int64_t width, int64_t height,
                       std::source_location where = std::source_location::current());

/// Checks that a buffer of `bytes` stays within the limits ("what" names the buffer).
Status CheckAllocation(uint64_t bytes, const DecodeLimits& limits, const char* what,
                       std::source_location where = std::source_location::current());

/// Checks the sides and the allocation, then makes a zero-filled Dib (msg::InsufficientMemory when
/// memory runs out).
Status AllocateDib(int64_t width, int64_t height, int bits, const DecodeLimits& limits, Dib& out,
                   std::source_location where = std::source_location::current());

}  // namespace orvel
