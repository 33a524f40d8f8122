#pragma once
// The Clearfield Equalization dialog: the image to correct and either an open clearfield image
// (true clearfield) or a grid for a clearfield made from the image (pseudo clearfield). The
// images are held by identity; the corrected image takes the image's place in its window.

#include <QDialog>
#include <cstdint>
#include "core/base/msg.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace orvel {

class FrameWindow;
class ImageWindow;

class ClearfieldDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 56323;

    /// Runs the dialog; 0 when an image was corrected, msg::OperationCanceled otherwise.
    static int Run(FrameWindow& frame);

    explicit ClearfieldDialog(FrameWindow& frame);
    QComboBox* imageList() const { return image_; }
    QComboBox* clearfieldList() const { return clearfield_; }
    QRadioButton* trueButton() const { return true_; }
    QRadioButton* pseudoButton() const { return pseudo_; }
    QLineEdit* xDivisions() const { return nx_; }
    QLineEdit* yDivisions() const { return ny_; }

    /// OK: makes the pseudo clearfield when chosen, then corrects; on success the dialog
    /// ends. Returns 0 or the report's id (the dialog stays open).
    int Ok();

  private:
    void MethodChanged();
    ImageWindow* WindowOf(uint64_t id) const;

    FrameWindow& frame_;
    QComboBox* image_ = nullptr;
    QComboBox* clearfield_ = nullptr;
    QRadioButton* true_ = nullptr;
    QRadioButton* pseudo_ = nullptr;
    QLineEdit* nx_ = nullptr;
    QLineEdit* ny_ = nullptr;
    QWidget* clearfieldRow_ = nullptr;
    QWidget* gridRows_ = nullptr;
};

}  // namespace orvel
