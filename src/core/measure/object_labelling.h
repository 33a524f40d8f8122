#pragma once
// Labelling of the eight-connected objects of a one-bit plane.
//
// Conventions: the outermost rows and columns of the plane are never labelled (objects
// touching the border lose their border pixels; an object lying only on the border is not
// counted). Objects are numbered 1 … N in the order their first pixel is met scanning rows
// upward from the bottom row (y = 1 first), each row from the left. Provisional labels are
// 16-bit: before each row the labelling halts when more than 65535 − width / 2 provisional
// labels exist (a row can add at most width / 2), and the rows labelled so far are kept.
// With LabelLimit::None the labels are 32-bit and the scan never halts.
// A provisional label is opened by every run of set pixels whose first pixel has no set
// pixel among its three neighbours in the row below.

#include <cstdint>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/views.h"
#include "core/measure/object_features.h"

namespace orvel {

struct LabelResult {
    int objects = 0;       ///< N
    int provisional = 0;   ///< provisional labels opened
    bool halted = false;   ///< the label limit stopped the scan
    int rowsLabelled = 0;  ///< image lines below the halt line (y + 1 of the halting row)
};

/// The provisional-label limit for a plane `width` pixels wide.
inline int ProvisionalLabelLimit(int width) {
    return 65535 - width / 2;
}

enum class LabelLimit {
    Provisional16,  ///< halt before a row when the 16-bit provisional labels could run out
    None,           ///< label every row (32-bit labels)
};

/// Labels `plane` into `ws` (resized to the plane and cleared). Cancel: msg::OperationCanceled,
/// `ws` cleared.
Status LabelObjects(ConstPlaneView plane, CountWorkspace& ws, Progress& progress,
                    LabelResult* result, LabelLimit limit = LabelLimit::Provisional16);

/// Counts the objects without a workspace (the same labelling, same limit).
Status CountObjects(ConstPlaneView plane, Progress& progress, LabelResult* result,
                    LabelLimit limit = LabelLimit::Provisional16);

/// Labels and gathers every object in one streaming pass after the labelling: the
/// workspace receives the final numbers and `objects.records[k]` the statistics of object
/// k (counts, sums, box, boundary steps; intensities from `table` through the 8-bit
/// `image`'s pixels, none when `image` is not 8-bit).
Status LabelAndGather(ConstPlaneView plane, const Dib& image, const std::array<double, 256>& table,
                      CountWorkspace& ws, ObjectTable& objects, Progress& progress,
                      LabelResult* result, LabelLimit limit = LabelLimit::Provisional16);

}  // namespace orvel
