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

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/prompter.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"
#include "core/image/views.h"

namespace orvel {

/// The dialog's radio-button ids.
enum class MathOperation : int { Add = 107, Subtract = 108, Average = 109 };

/// "Adding Images..." (msg::AddingImages), "Subtracting Images..." (msg::SubtractingImages),
/// "Averaging Images..." (msg::AveragingImages).
int MathProgressLine(MathOperation op);

/// The pixel loop over views: `out` is the common size of `source` and `dest` (at most).
/// Polls `progress` every (H / 19 + 1)-th row from row 0; Cancel returns Status::Cancelled().
Status CombinePixels(ConstView8 source, ConstView8 dest, MathOperation op, View8 out,
                     Progress& progress);

/// A new 8-bit image with a grey table from the two inputs (both 8 bits, else
/// msg::Requires8BitTypo). A common size of 32768 or more in either direction gives
/// msg::ImageTooLarge, no memory msg::InsufficientMemory, Cancel msg::OperationCanceled; `result`
/// is set only on success.
Status CombineImages(const Dib& source, const Dib& dest, MathOperation op, Dib& result,
                     Progress& progress);

/// The images the dialog offers, from the open ones in window order: the 8-bit monochrome
/// ones. `sourceIndex` is the first, `destIndex` the second when there are two or more.
/// None gives msg::ImageMathNeedsMonoImage.
Status MathImageChoices(std::span<ImageDocument* const> open, std::vector<ImageDocument*>& out,
                        int& sourceIndex, int& destIndex);

struct MathOptions {
    bool confirmModifications = true;  ///< the ConfirmModifications setting
};

/// Apply: asks msg::ModifyDestinationImage when the destination (image or overlays) is modified and
/// the setting is on (No gives msg::OperationCanceled, nothing done); then the result replaces the
/// destination, keeping its name, file flag, zoom and calibration. Inputs are named by identity:
/// `source` and `dest` may be the same document.
Status ApplyImageMath(ImageDocument& source, ImageDocument& dest, MathOperation op,
                      const MathOptions& options, Prompter& prompter, Progress& progress);

}  // namespace orvel
