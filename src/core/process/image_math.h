#pragma once
// Image math: add, subtract or average two 8-bit images pixel by pixel. The images are
// aligned at their bottom-left pixel (row 0, column 0); the result covers the common part
// (the smaller width by the smaller height).
//   Add:      r = min(s + d, 255)
//   Subtract: r = (s − d + 255) / 2   (equal pixels give 127; −255 … 255 maps onto 0 … 255)
//   Average:  r = (s + d) / 2
// with s from the source and d from the destination image; divisions truncate.

#include <span>
#include <vector>

#include "base/progress.h"
#include "base/prompter.h"
#include "base/status.h"
#include "image/dib.h"
#include "image/image_record.h"
#include "image/views.h"

namespace orvel {

/// The dialog's radio-button ids.
enum class MathOperation : int { Add = 107, Subtract = 108, Average = 109 };

/// "Adding Images..." (22515), "Subtracting Images..." (22517), "Averaging Images..." (22516).
int MathProgressLine(MathOperation op);

/// The pixel loop over views: `out` is the common size of `source` and `dest` (at most).
/// Polls `progress` every (H / 19 + 1)-th row from row 0; Cancel returns Status::Cancelled().
Status CombinePixels(ConstView8 source, ConstView8 dest, MathOperation op, View8 out,
                     Progress& progress);

/// A new 8-bit image with a grey table from the two inputs (both 8 bits, else 19008). A
/// common size of 32768 or more in either direction gives 22513, no memory 16290, Cancel
/// 16735; `result` is set only on success.
Status CombineImages(const Dib& source, const Dib& dest, MathOperation op, Dib& result,
                     Progress& progress);

/// The images the dialog offers, from the open ones in window order: the 8-bit monochrome
/// ones. `sourceIndex` is the first, `destIndex` the second when there are two or more.
/// None gives 22512.
Status MathImageChoices(std::span<ImageDocument* const> open, std::vector<ImageDocument*>& out,
                        int& sourceIndex, int& destIndex);

struct MathOptions {
    bool confirmModifications = true;  ///< the ConfirmModifications setting
};

/// Apply: asks 22514 when the destination (image or overlays) is modified and the setting is
/// on (No gives 16735, nothing done); then the result replaces the destination, keeping its
/// name, file flag, zoom and calibration. Inputs are named by identity: `source` and `dest`
/// may be the same document.
Status ApplyImageMath(ImageDocument& source, ImageDocument& dest, MathOperation op,
                      const MathOptions& options, Prompter& prompter, Progress& progress);

}  // namespace orvel
