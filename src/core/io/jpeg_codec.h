#pragma once
// JPEG reading through libjpeg-turbo, from memory. Grey files become 8-bit grey images,
// colour files (YCbCr, RGB, CMYK) 24-bit images; baseline and progressive files are read.
// JPEG is lossy, so the program reads it but saves to lossless formats only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/io/bmp_codec.h"

namespace orvel {

/// What a JPEG file held.
struct JpegFacts {
    int components = 0;  ///< 1 grey, 3 colour, 4 CMYK
    bool progressive = false;
    std::vector<std::string> notes;  ///< damage the decoder worked around, conversions
};

/// True when `data` starts with a JPEG start-of-image marker.
bool LooksLikeJpeg(std::span<const uint8_t> data);

/// Decodes a JPEG file held in memory. The sides are checked against the side limit and
/// `limits` before decoding starts, and the decoder's own memory is capped by the same limit.
/// A bad file gives msg::ImageError with the decoder's text, msg::OperationCanceled on Cancel;
/// `out` stays null then.
Status DecodeJpeg(std::span<const uint8_t> data, Dib& out, JpegFacts* facts = nullptr,
                  const DecodeLimits& limits = {});

/// Encodes `dib` (8-bit grey-ramp or 24-bit) as a JPEG file of `quality` 1 … 100. Only the
/// tests and fuzz seeds make JPEG files; the program does not save them.
Status EncodeJpeg(const Dib& dib, std::vector<uint8_t>& out, int quality = 90,
                  bool progressive = false);

/// The libjpeg version linked, e.g. "libjpeg-turbo 2.1.5 (API 62)".
std::string JpegLibraryVersion();

}  // namespace orvel
