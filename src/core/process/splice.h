#pragma once
// Image splice: two 8-bit images laid over each other so that a registration point in each
// coincides. The result is the smallest rectangle holding both; the bottom image is drawn
// first, the top image over it, and pixels outside both are 0. The result takes the bottom
// image's colours (its LUT) and its place.

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/prompter.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"

namespace orvel {

/// An image pixel, y counted from the bottom row.
struct SplicePoint {
    int x = 0, y = 0;
};

/// Where each image's first column and row lie in the result, and the result's size.
struct SpliceLayout {
    int xTopAt = 0, yTopAt = 0, xBottomAt = 0, yBottomAt = 0;
    int resultWidth = 0, resultHeight = 0;
};

/// resultWidth = max(xTop, xBottom) + max(topWidth − xTop, bottomWidth − xBottom), likewise in y;
/// the image whose point lies nearer its left (bottom) edge is shifted right (up) by the
/// difference, so both points land on the same result pixel.
SpliceLayout ComputeSpliceLayout(int topWidth, int topHeight, SplicePoint top, int bottomWidth,
                                 int bottomHeight, SplicePoint bottom);

/// A registration point must lie on its image.
bool SplicePointOnImage(const Dib& image, SplicePoint p);

/// The splice of two bitmaps. A null (unreadable) input gives msg::InternalError with the text of
/// msg::DibCorrupted and nothing is made; an input that is not 8 bits msg::SpliceNot8Bit; a point
/// off its image msg::ClickPointInWindow; a result larger than 32767 in either direction or no
/// memory msg::InsufficientMemory. The result's colour table is `bottomLut`. Polls `progress` every
/// 16 rows (Cancel: Status::Cancelled()).
Status SpliceImages(const Dib& top, const Dib& bottom, const Palette& bottomLut, SplicePoint ptTop,
                    SplicePoint ptBottom, Dib& result, Progress& progress);

struct SpliceOptions {
    bool noviceWarnings = true;        ///< the NoviceWarnings setting
    bool confirmModifications = true;  ///< the ConfirmModifications setting
};

/// The dialog's OK checks on a chosen pair (named by identity; both may be the same): both
/// 8 bits (else msg::SpliceNot8Bit); with novice warnings a colour image shows the note
/// msg::SpliceColorImage and goes on; a modified bottom image (image or overlays) asks
/// msg::SpliceModifiesBottomImage when confirmations are on (No: Status::Cancelled()).
Status CheckSplicePair(const ImageDocument& top, const ImageDocument& bottom,
                       const SpliceOptions& options, Prompter& prompter);

/// Splices the two documents' images and puts the result in the bottom document's place
/// (name, file flag, zoom and calibration kept). Nothing changes on failure.
Status ApplySplice(const ImageDocument& top, ImageDocument& bottom, SplicePoint ptTop,
                   SplicePoint ptBottom, Progress& progress);

}  // namespace orvel
