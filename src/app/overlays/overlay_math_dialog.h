#pragma once
// "Overlay Math": AND, OR, XOR, NOT, copy and clear between the overlays of the image. Apply
// runs at once and the dialog stays open; the choices are kept for the next opening.

#include <QDialog>
#include <array>

#include "core/overlay/binary_math.h"

class QButtonGroup;
class QLabel;

namespace orvel {

class FrameWindow;
class ImageWindow;

class OverlayMathDialog : public QDialog {
  public:
    static constexpr int kHelpContext = 57348;

    OverlayMathDialog(FrameWindow& frame, ImageWindow& window, QWidget* parent = nullptr);

    /// The choices as the radios show them (kept for the frame by Apply and Close).
    OverlayMathRequest request() const;
    void SetRequest(const OverlayMathRequest& request);
    /// Runs the chosen operation under a progress box; 0 or the id of the report made.
    int Apply();
    /// Whether a radio is enabled: group 0 source 1, 1 source 2, 2 destination, 3 function.
    bool GroupEnabled(int group) const;

    /// The frame's remembered choices (initially source 1, source 2 → overlay 3, AND, Function).
    OverlayMathRequest& Remembered();

  private:
    void UpdateEnabling();

    FrameWindow& frame_;
    ImageWindow& window_;
    std::array<QButtonGroup*, 5>
        groups_{};                      ///< source 1, source 2, destination, function, operation
    std::array<QWidget*, 4> labels_{};  ///< the captions of the first four groups
};

/// The four "1" … "4" column headings in the fixed overlay colours on light grey.
QLabel* OverlayDigit(int index, QWidget* parent);

}  // namespace orvel
