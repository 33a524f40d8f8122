#pragma once
// The image selection and the operations on it: crop, and clearing it to the "cut" grey.
// Selection corners are image pixels, y counted from the bottom row.

#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/status.h"
#include "core/image/calibration.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"

namespace orvel {

/// A normalised rectangle, corners inclusive.
struct SelectionRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

/// The selection: an anchor corner and a moving corner, each held within the image.
struct EditSelection {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool selected = false;
    int imageWidth = 0, imageHeight = 0;

    /// Both corners at the point (clamped to the image), which is cx × cy.
    void Start(int x, int y, int cx, int cy);
    /// Moves the moving corner (clamped).
    void MoveCorner(int x, int y);
    bool singlePixel() const { return x0 == x1 && y0 == y1; }
    SelectionRect normalized() const;
};

/// The pixels of `rect` as a new bitmap of the same depth (8 or 24 bits) with the same
/// colour table; null when the rectangle leaves the image.
Dib CropPixels(const Dib& image, const SelectionRect& rect);
/// The same for a one-bit plane (its two-entry table copied).
Dib CropPlane(const Dib& plane, const SelectionRect& rect);

/// The calibration of a crop whose origin was (x0, y0) of the old image: the transform's
/// constants absorb the shift, and the stored pixel points move with the pixels, so every
/// pixel keeps its calibrated position.
Calibration ShiftCalibration(const Calibration& cal, int x0, int y0);

struct EditOptions {
    bool confirmModifications = true;  ///< the ConfirmModifications setting
    int cutGrey = 0;                   ///< the ImageWindowBackground setting: 0 black, 255 white
};

/// Crop to the selection: msg::SelectAreaFirst without a selection, msg::SelectionSinglePixel for a
/// single pixel, msg::CropNeeds8Bit when the display copy is not 8 bits; asks
/// msg::IrreversibleUnsaved when the image or an overlay is modified (with confirmations on) and
/// msg::SelectionNarrow for a selection one pixel wide or high (No: msg::OperationCanceled). The
/// new image has the display copy's pixels with the LUT's colours, the cropped overlays 1 … 4
/// (their other fields kept, the extent reset to none), the shifted calibration, and the old
/// record's name, file flag and zoom; it is marked modified. Nothing changes on failure.
Status CropImage(ImageRecord& record, const EditSelection& selection, const EditOptions& options,
                 Prompter& prompter);

/// Cut (ask22734 as crop does) and Delete: the same selection checks (msg::CutCopyNeeds8Bit when
/// not 8 bits), msg::SelectionNarrow for a narrow selection; then every pixel of the rectangle
/// becomes the pixel value whose colour under the LUT is nearest the cut grey, the image is marked
/// modified and committed (CommitDisplayBitmap).
Status ClearSelection(ImageRecord& record, const EditSelection& selection, bool cut,
                      const EditOptions& options, Prompter& prompter);

}  // namespace orvel
