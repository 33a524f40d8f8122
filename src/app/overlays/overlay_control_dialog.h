#pragma once
// "Overlay Control": one display switch per overlay, shown at once in the image window;
// Cancel puts every switch and colour back.

#include <QDialog>
#include <array>

#include "core/base/msg.h"
#include "core/image/overlay_plane.h"
#include "core/image/palette.h"

class QCheckBox;

namespace orvel {

class FrameWindow;
class ImageWindow;

/// One entry of the program's table of sixteen named colours.
struct NamedColour {
    int nameId;  ///< string id of the name
    Rgb colour;
};
/// Black, White, Red, Green, Yellow, Blue, Pink, Cyan, Gray and their dark forms.
const std::array<NamedColour, 16>& StandardColours();
/// The entry of `colour` in the table, −1 when it is not one of them.
int StandardColourIndex(Rgb colour);

class OverlayControlDialog : public QDialog {
  public:
    static constexpr int kHelpContext = 57346;

    /// Reports msg::OverlayColorNotInList (as an internal error) once for every overlay whose
    /// colour is not one of the sixteen; the dialog still opens.
    OverlayControlDialog(FrameWindow& frame, ImageWindow& window, QWidget* parent = nullptr);

    QCheckBox* box(int index) const { return boxes_[static_cast<size_t>(index)]; }
    /// Cancel: every switch and colour as at opening.
    void Restore();

  private:
    FrameWindow& frame_;
    ImageWindow& window_;
    std::array<QCheckBox*, kUserOverlayCount> boxes_{};
    std::array<int16_t, kUserOverlayCount> shown_{};
    std::array<Rgb, kUserOverlayCount> colours_{};
};

}  // namespace orvel
