#pragma once
// "Threshold Image": a histogram of the image, the ranges of one overlay on a bar under it,
// and the image's LUT showing the levels in range in the overlay's colour while it is up.
// OK rebuilds every overlay whose ranges changed; Cancel leaves every plane as it was.

#include <QDialog>
#include <array>

#include "core/base/status.h"
#include "core/image/image_record.h"
#include "core/overlay/threshold.h"
#include "core/process/histogram.h"

class QComboBox;
class QLineEdit;

namespace orvel {

class FrameWindow;
class HistogramPlot;
class ImageWindow;
class ThresholdBar;

class ThresholdDialog : public QDialog {
  public:
    static constexpr int kHelpContext = 57345;

    /// Needs an 8-bit image (the command checks that first). Hides the four overlays and
    /// shows the first overlay's ranges through the LUT.
    ThresholdDialog(FrameWindow& frame, ImageWindow& window, QWidget* parent = nullptr);
    ~ThresholdDialog() override;

    // The user's actions, also driven by tests.
    void SelectOverlay(int index);
    void AddThreshold();
    void DeleteThreshold();
    /// The edits were typed into (both texts as they now are).
    void TypeEdits(const QString& lower, const QString& upper);
    /// A handle of range `i` of the current overlay was dragged to bin `value`.
    void DragEnd(int i, bool upper, int value);
    /// OK: checks the edits (reported, focus to the bad one, false) and accepts.
    bool TryOk();

    /// After the dialog closed with `result`: puts the planes back and, when accepted, rebuilds
    /// the changed overlays under a progress box; restores the window's LUT either way.
    /// Returns 0 or the id of the report made.
    int Finish(int result);

    /// Failure of the histogram at opening: the dialog is not to be run.
    const Status& opened() const { return opened_; }
    int current() const { return current_; }
    const ThresholdRanges& ranges(int index) const { return ranges_[static_cast<size_t>(index)]; }
    bool changed(int index) const { return changed_[static_cast<size_t>(index)]; }
    const HistogramView& histogram() const { return view_; }
    QLineEdit* lowerEdit() const { return lower_; }
    QLineEdit* upperEdit() const { return upper_; }
    /// Colour of the current overlay's ranges.
    Rgb barColour() const;

  private:
    void Changed();
    void ShowLut();
    void RefreshEdits();
    void RestorePlanes();

    FrameWindow& frame_;
    ImageWindow& window_;
    ImageRecord& record_;
    HistogramView view_;
    std::array<ThresholdRanges, kUserOverlayCount> ranges_;
    std::array<bool, kUserOverlayCount> changed_{};
    std::array<OverlayPlane, kUserOverlayCount> savedPlanes_;
    Palette savedLut_;
    Palette base_;
    int current_ = 0;
    Status opened_;
    bool finished_ = false;

    HistogramPlot* plot_ = nullptr;
    ThresholdBar* bar_ = nullptr;
    QComboBox* combo_ = nullptr;
    QLineEdit* lower_ = nullptr;
    QLineEdit* upper_ = nullptr;

    friend class ThresholdBar;
};

}  // namespace orvel
