#pragma once
// The Image Math dialog: a source and a destination image picked from the open 8-bit grey
// ones (held by identity, so two windows of the same title stay apart), an operation, and
// Apply as often as wanted; each result takes the destination's place in its window.

#include <QDialog>
#include <cstdint>

#include "core/base/msg.h"
#include "core/process/image_math.h"

class QComboBox;
class QRadioButton;

namespace orvel {

class FrameWindow;
class ImageWindow;

class ImageMathDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 55301;

    /// Runs the dialog; msg::OperationCanceled when it ended with nothing applied,
    /// msg::ImageMathNeedsMonoImage when no image fits.
    static int Run(FrameWindow& frame);

    explicit ImageMathDialog(FrameWindow& frame);
    int openResult() const { return openResult_; }
    QComboBox* sourceList() const { return source_; }
    QComboBox* destinationList() const { return dest_; }
    QRadioButton* operationButton(MathOperation op) const;
    bool applied() const { return applied_; }

    /// Apply: combines the chosen images; 0 or the report's id (msg::OperationCanceled when
    /// declined or cancelled).
    int Apply();
    /// Close: ends the dialog, accepted when something was applied.
    void CloseDialog();

  private:
    ImageWindow* WindowOf(uint64_t id) const;

    FrameWindow& frame_;
    QComboBox* source_ = nullptr;
    QComboBox* dest_ = nullptr;
    QRadioButton* add_ = nullptr;
    QRadioButton* subtract_ = nullptr;
    QRadioButton* average_ = nullptr;
    bool applied_ = false;
    int openResult_ = 0;
};

}  // namespace orvel
