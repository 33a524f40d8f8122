#pragma once
// Merging the shown overlays into an 8-bit image, and the nearest-colour search it uses.

#include <array>
#include <cstdint>

#include "base/progress.h"
#include "base/prompter.h"
#include "base/status.h"
#include "image/image_record.h"
#include "image/palette.h"
#include "overlay/overlay_plane.h"

namespace orvel {

/// The pixel value 0 … count − 1 whose colour in `table` is nearest to `colour` by squared
/// RGB distance; the lowest value on a tie. −1 when count < 1. Values map to table entries
/// one to one (a display copy's pixel value v is shown through LUT entry v).
int NearestPixelValue(const Palette& table, int count, Rgb colour);

/// The same, among the values that are not in `excluded`; −1 when every value is excluded.
int NearestPixelValue(const Palette& table, int count, Rgb colour, const LevelSet& excluded);

}  // namespace orvel
