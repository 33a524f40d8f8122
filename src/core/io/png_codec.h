#pragma once
// PNG reading and writing through libpng, from and to memory.
//
// Reading: 1-bit grey becomes a 1-bit image, 2-, 4- and 8-bit grey an 8-bit grey image (the
// low depths stretched to 0 … 255); 16-bit grey is scaled to 8 bits by its actual minimum and
// maximum, with a note, as for TIFF. Palette images become 8-bit images with that table
// (1-bit ones stay 1-bit); RGB becomes 24 bits (16-bit samples keep their high byte). Alpha
// and transparency are dropped with a note: the image holds brightness, not coverage.
// Interlaced files are read whole. Rows land bottom-up like every Dib's.
//
// Writing: 1- and 8-bit images with the plain black-to-white ramp become grey PNGs, with any
// other table palette PNGs (so values and colours come back exactly), 24-bit images RGB.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/io/bmp_codec.h"

namespace orvel {

/// What a PNG file held, as opposed to the Dib it became.
struct PngFacts {
    int bitDepth = 0;       ///< bits per sample
    int channels = 0;       ///< samples per pixel, alpha included
    std::string colorType;  ///< "grey", "grey+alpha", "palette", "RGB", "RGBA"
    bool interlaced = false;
    std::vector<std::string> notes;  ///< what reading changed (scaling, alpha dropped)
};

/// True when `data` starts with the PNG signature.
bool LooksLikePng(std::span<const uint8_t> data);

/// Decodes a PNG file held in memory. The sides are checked against the side limit and
/// `limits` before any pixel buffer is made. A bad file gives msg::ImageError with libpng's or our
/// text, msg::OperationCanceled on Cancel; `out` stays null on any failure.
Status DecodePng(std::span<const uint8_t> data, Dib& out, PngFacts* facts = nullptr,
                 const DecodeLimits& limits = {});

/// Encodes `dib` as a PNG file into `out`.
Status EncodePng(const Dib& dib, std::vector<uint8_t>& out, Progress* progress = nullptr);

/// The libpng version linked, e.g. "1.6.39".
std::string PngLibraryVersion();

}  // namespace orvel
