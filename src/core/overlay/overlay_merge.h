#pragma once
// Merging the shown overlays into an 8-bit image, and the nearest-colour search it uses.

#include <array>
#include <cstdint>
#include <vector>

#include "core/base/progress.h"
#include "core/base/prompter.h"
#include "core/base/status.h"
#include "core/image/image_record.h"
#include "core/image/nearest_colour.h"
#include "core/image/overlay_plane.h"
#include "core/image/palette.h"
#include "core/process/histogram.h"

namespace orvel {

/// The pixel values reserved for `n` overlays (n ≤ 4) given the counts of the display copy:
/// first the unused values 0 … 250 in increasing order, then values from 255 down.
std::vector<int> ReserveOverlayValues(const Histogram& counts, int n);

/// Burns the existing, displayed overlays 1 … 4 into the 8-bit display copy: each reserved
/// value's LUT entry takes its overlay's colour, a pixel under a set overlay takes the reserved
/// value of the highest-numbered such overlay, and image pixels that held a reserved value move
/// to the nearest colour among the values that are not reserved. On success the display copy
/// and the LUT are replaced and committed as the image (CommitDisplayBitmap); the overlays are
/// left in place for the caller to clear. Nothing to merge: ok. A display copy that is not
/// 8 bits: msg::OverlaysNotCombined. All work is done on copies, so a Cancel or a failure leaves
/// the image, its display copy and its LUT untouched.
Status MergeOverlaysIntoImage(ImageRecord& record, Progress& progress);

/// After a merge: clears every existing, displayed overlay 1 … 4 (hidden ones stay).
void ClearMergedOverlays(ImageRecord& record);

}  // namespace orvel
