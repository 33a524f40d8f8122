#pragma once
// What the user chose last in each dialog that reopens with its previous choices. One frame
// owns one of these for the whole run, so a fresh frame starts from the defaults and nothing
// is shared behind the dialogs' backs.

#include "core/io/session.h"
#include "core/overlay/binary_filters.h"
#include "core/overlay/binary_math.h"
#include "core/overlay/lut.h"
#include "core/process/clearfield.h"
#include "core/process/contrast_stretch.h"
#include "core/process/gray_filters.h"
#include "core/process/image_math.h"

namespace orvel {

struct LastChoices {
    MathOperation mathOperation = MathOperation::Add;
    ClearfieldMethod clearfieldMethod = ClearfieldMethod::True;
    /// Set only by a stretch that succeeded.
    StretchMethod stretchMethod = StretchMethod::RemapLut;
    /// Edits stored by Apply and Close in the gray filters dialog, and the filter shown.
    GrayFilterTable grayFilters = InitialGrayFilterTable();
    int grayFilterIndex = kFilterMedian;
    /// Overlay 1 → overlay 3, Normal erosion, 1 iteration, edge speed 3.
    BinaryFilterSettings binaryFilter;
    /// Source 1, source 2 → overlay 3, AND, Function.
    OverlayMathRequest overlayMath;
    LutSettings lut;
    /// Image save options: overlays saved separately until the user picks merging.
    bool saveOverlaysSeparately = true;
    /// The session file last opened or saved.
    SessionPaths sessionPaths;
};

}  // namespace orvel
