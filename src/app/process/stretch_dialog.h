#pragma once
// The Linear Histogram Remapping dialog: the histogram with the two stretch markers, the four
// range boxes, Default and Maximize, and OK as Remap LUT or Remap Pixels. While it is open the
// image shows the stretch through its LUT; Cancel puts the LUT back as it was.

#include <QDialog>
#include <array>

#include "core/base/msg.h"
#include "core/image/palette.h"
#include "core/process/contrast_stretch.h"
#include "core/process/histogram.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvel {

class FrameWindow;
class HistogramPlot;
class ImageWindow;

class StretchDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 56322;

    /// Checks the image (msg::Requires8BitMonoImage unless 8-bit grey), opens the dialog on it and
    /// carries out OK. Returns 0, msg::OperationCanceled when cancelled, or the report's id.
    static int Run(FrameWindow& frame, ImageWindow& window);

    StretchDialog(FrameWindow& frame, ImageWindow& window);
    int openResult() const { return openResult_; }

    const StretchState& state() const { return state_; }
    HistogramPlot* plot() const { return plot_; }
    /// The boxes in the order new start, new end, old start, old end.
    QLineEdit* box(int i) const { return boxes_[static_cast<size_t>(i)]; }
    QPushButton* defaultButton() const { return default_; }
    QPushButton* maximizeButton() const { return maximize_; }
    QRadioButton* remapLutButton() const { return remapLut_; }
    QRadioButton* remapPixelsButton() const { return remapPixels_; }
    StretchGeometry geometryOfPlot() const;

    void Default();
    void Maximize();
    /// The mouse in the plot: 0 press, 1 move, 2 release (plot coordinates).
    void Mouse(int kind, QPoint pos);
    /// OK: validates the boxes (msg::InvalidIntensityValue, msg::OldStartNotLessThanEnd: the dialog
    /// stays) and remaps. 0 or the report.
    int Ok();
    void reject() override;

  private:
    void Changed();
    void Preview();
    void FillBoxes();

    FrameWindow& frame_;
    ImageWindow& window_;
    HistogramView view_;
    StretchState state_;
    Palette savedLut_;
    HistogramPlot* plot_ = nullptr;
    std::array<QLineEdit*, 4> boxes_{};
    QPushButton* default_ = nullptr;
    QPushButton* maximize_ = nullptr;
    QPushButton* ok_ = nullptr;
    QRadioButton* remapLut_ = nullptr;
    QRadioButton* remapPixels_ = nullptr;
    int openResult_ = 0;
    bool filling_ = false;
};

}  // namespace orvel
