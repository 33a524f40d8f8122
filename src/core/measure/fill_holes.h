#pragma once
// Hole filling: every background region of a plane that is enclosed by objects is set, so
// objects become solid before they are measured.
//
// Background regions are four-connected. A region touching any image edge (bottom, top,
// left or right) is outside, never a hole; the outermost rows and columns are therefore
// never filled.

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/views.h"
#include "core/measure/measure_options.h"

namespace orvel {

struct ImageRecord;

/// Fills the holes of `plane`. Returns the number of pixels set in `*filled` when given.
/// Cancel: msg::OperationCanceled with the plane unchanged; msg::InsufficientMemory when memory
/// runs out (plane unchanged).
Status FillPlaneHoles(PlaneView plane, Progress& progress, int64_t* filled = nullptr);

/// Fills the holes of the image's source overlay and marks it modified. msg::SourceOverlayAbsent
/// when the source overlay does not exist.
Status FillHoles(ImageRecord& image, const MeasureOptions& options, Progress& progress);

}  // namespace orvel
