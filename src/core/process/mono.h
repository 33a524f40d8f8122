#pragma once
// Colour to mono: every colour becomes the grey level (100 r + 130 g + 146 b) / 376, the
// exact integer form of the weights 1.0, 1.3 and 1.46 over their sum 3.76 (white stays 255,
// black 0, a grey (k, k, k) stays k; red gives 67, green 88, blue 99).

#include <array>
#include <cstdint>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/prompter.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"

namespace orvel {

/// Grey level of a colour.
constexpr uint8_t MonoLevel(Rgb c) {
    return static_cast<uint8_t>((100u * c.r + 130u * c.g + 146u * c.b) / 376u);
}

/// d[x] = table[s[x]] for x = 0 … n − 1 (the byte-table lookup of colour to mono and remapping;
/// uses AVX-512 or AVX2 byte shuffles where the processor has them).
void MapBytesThroughTable(const uint8_t* s, uint8_t* d, int n,
                          const std::array<uint8_t, 256>& table);

/// Grey level of each table entry (entries past `count` give 0).
std::array<uint8_t, 256> MonoTable(const Palette& table, int count = 256);

/// A new 8-bit grey image of `image`: an 8-bit colour image maps each pixel through the grey
/// level of its colour-table entry, a 24-bit image converts each pixel's colour. A grey 8-bit
/// image or another depth is refused with msg::Requires8Or24Bit ("Operation requires 8 or 24 bit
/// color image."). Cancel leaves `result` untouched and returns Status::Cancelled().
Status ConvertToMono(const Dib& image, Dib& result, Progress& progress);

/// The pixel loop of ConvertToMono into a caller's 8-bit rows of the image's size (so repeated
/// conversions need no new memory). On Cancel `out` is partly written.
Status ConvertToMonoInto(const Dib& image, View8 out, Progress& progress);

struct MonoOptions {
    bool confirmModifications = true;  ///< the ConfirmModifications setting
};

/// Colour to mono of a record's image: checks the depth first (msg::Requires8Or24Bit), then, when
/// the image is modified and confirmations are on, asks msg::IrreversibleUnsaved (No →
/// Status::Cancelled()). On success `result` holds the grey image; the caller replaces the window
/// with it (carrying over the calibration). The record is never changed.
Status ConvertToMono(const ImageRecord& record, const MonoOptions& options, Prompter& prompter,
                     Progress& progress, Dib& result);

}  // namespace orvel
