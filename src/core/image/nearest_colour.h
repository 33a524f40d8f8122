#pragma once
// The nearest pixel value of a colour table to a colour: how merged overlays and cropped
// colour images pick the value that shows a colour best.

#include "core/image/overlay_plane.h"
#include "core/image/palette.h"

namespace orvel {

/// The pixel value 0 … count − 1 whose colour in `table` is nearest to `colour` by squared
/// RGB distance; the lowest value on a tie. −1 when count < 1. Values map to table entries
/// one to one (a display copy's pixel value v is shown through LUT entry v).
int NearestPixelValue(const Palette& table, int count, Rgb colour);

/// The same, among the values that are not in `excluded`; −1 when every value is excluded.
int NearestPixelValue(const Palette& table, int count, Rgb colour, const LevelSet& excluded);

}  // namespace orvel
