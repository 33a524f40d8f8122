#pragma once
// Checks the image-file decoders share: the report for a bad file, the side limit and the
// allocation limit, applied before any pixel buffer is made.

#include <cstdint>
#include <source_location>
#include <string>

#include "base/status.h"
#include "image/dib.h"
#include "io/bmp_codec.h"

namespace orvel {

inline constexpr int kImageErrorId = 16410;  ///< "Image Error: %s"
inline constexpr int kNoMemoryId = 16290;    ///< insufficient memory

/// A bad-file report: 16410 with `text` saying what is wrong.
inline Status BadImage(std::string text,
                       std::source_location where = std::source_location::current()) {
    return Status(kImageErrorId, std::move(text), where);
}

/// Width and height must lie in 1 … kMaxImageSide; the text names the limit.
Status CheckImageSides(int64_t width, int64_t height,
                       std::source_location where = std::source_location::current());

/// Checks that a buffer of `bytes` stays within the limits ("what" names the buffer).
Status CheckAllocation(uint64_t bytes, const DecodeLimits& limits, const char* what,
                       std::source_location where = std::source_location::current());

/// Checks the sides and the allocation, then makes a zero-filled Dib (16290 when memory
/// runs out).
Status AllocateDib(int64_t width, int64_t height, int bits, const DecodeLimits& limits, Dib& out,
                   std::source_location where = std::source_location::current());

}  // namespace orvel
