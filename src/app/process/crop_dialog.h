#pragma once
// Crop to a rectangle typed in a small dialog (the corners in image pixels, y counted from the
// bottom row), and Duplicate Image. Crop Image takes the mouse selection when the window has
// one; the dialog serves when nothing is selected, and its corners become the selection.

#include <QDialog>
#include <array>
#include "core/base/msg.h"

class QLineEdit;

namespace orvel {

class FrameWindow;
class ImageWindow;

class CropDialog : public QDialog {
    Q_OBJECT
  public:
    /// Opens with the whole image as the rectangle.
    CropDialog(QWidget* parent, int width, int height);
    /// The boxes: left x, bottom y, right x, top y.
    QLineEdit* box(int i) const { return boxes_[static_cast<size_t>(i)]; }
    /// The corners typed (an empty box counts as 0).
    std::array<int, 4> corners() const;

  private:
    std::array<QLineEdit*, 4> boxes_{};
};

/// Crop Image without a mouse selection: the rectangle from the dialog, then the crop with its
/// checks and questions (msg::SelectionSinglePixel, msg::CropNeeds8Bit, msg::IrreversibleUnsaved,
/// msg::SelectionNarrow). Returns 0, msg::OperationCanceled when cancelled or declined, or the
/// report.
int CropImageCommand(FrameWindow& frame, ImageWindow& window);

/// Duplicate Image: a new window "Image%d" with the pixels as shown, the overlays and the
/// calibration. Returns 0 or the report's id.
int DuplicateImageCommand(FrameWindow& frame, ImageWindow& window);

}  // namespace orvel
