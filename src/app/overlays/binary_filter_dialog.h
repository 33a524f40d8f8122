#pragma once
// "Binary Filters": erosions, dilations and the special cellular-logic filters from a source
// overlay into a destination overlay. Apply runs at once and the dialog stays open; the
// settings are kept for the next opening.

#include <QDialog>

#include "core/base/msg.h"
#include "core/overlay/binary_filters.h"

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace orvel {

class FrameWindow;
class ImageWindow;

class BinaryFilterDialog : public QDialog {
  public:
    static constexpr int kHelpContext = 57349;

    BinaryFilterDialog(FrameWindow& frame, ImageWindow& window, QWidget* parent = nullptr);

    /// Choosing a filter radio (Preserve Shape writes 6 into the iterations).
    void ChooseKind(BinaryFilterKind kind);
    void SetSource(int index);
    void SetDestination(int index);
    QLineEdit* iterationsEdit() const { return iterations_; }
    QLineEdit* edgeSpeedEdit() const { return edgeSpeed_; }
    /// Checks the enabled edits (msg::BadBinaryIterations, msg::BadEdgeSpeed; focus to the bad one)
    /// and runs the filter under a progress box. 0 or the id of the report made.
    int Apply();
    /// Close: the choices shown (valid numbers only) are kept for the next opening.
    void RememberChoices();

    /// The frame's remembered settings (initially overlay 1 → overlay 3, Normal erosion, 1, 3).
    BinaryFilterSettings& Remembered();

  private:
    void UpdateEnabling();
    BinaryFilterKind kind() const;

    FrameWindow& frame_;
    ImageWindow& window_;
    QButtonGroup* source_ = nullptr;
    QButtonGroup* dest_ = nullptr;
    QButtonGroup* kinds_ = nullptr;
    QLineEdit* iterations_ = nullptr;
    QLineEdit* edgeSpeed_ = nullptr;
    QLabel* iterationsLabel_ = nullptr;
    QLabel* edgeSpeedLabel_ = nullptr;
};

}  // namespace orvel
