#pragma once
// Duplicating an open image: the pixels with the LUT baked into the colour table, overlays 1 to
// 4 and the calibration, under a new "Image%d" name.

#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/image/image_record.h"

namespace orvel {

/// A new record for a copy of `source`: the display copy's pixels with the LUT's colours as
/// its table (so it looks the same, and its own LUT is that table); named by MakeImageName,
/// never saved (hasFile 0) and modified. For overlays 1 … 4 an existing plane is copied, and
/// displayed, rgbColor and modified are copied whether or not it exists; the threshold set,
/// flags, extent and the scratch plane start fresh. The calibration is copied. An 8-bit or
/// 24-bit display copy is needed (msg::GeneralError otherwise).
Status DuplicateImage(const ImageRecord& source, ImageRecord& out);

}  // namespace orvel
