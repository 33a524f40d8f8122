#pragma once
// "Automatic Measurement": the object measures and their columns, the source and labelling
// overlays, and the Full Count, Fast Count and Fill Holes buttons, which work on the image
// the dialog was opened for while the dialog stays up.

#include <QDialog>
#include <array>

#include "base/status.h"
#include "measure/measure_catalogue.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orvel {

class FrameWindow;
class ImageWindow;
class MeasureState;

class AutoMeasureDialog : public QDialog {
    Q_OBJECT
  public:
    AutoMeasureDialog(FrameWindow& frame, ImageWindow& image, MeasureState& state,
                      QWidget* parent = nullptr);

    /// The buttons' actions; each returns 0 or the id of what stopped it.
    int FullCount();
    int FastCount();
    int FillHoles();
    /// Close: validates, stores and closes (stays open on a failed check).
    void accept() override;

    QCheckBox* check(int entry) const { return checks_[entry]; }
    QLineEdit* column(int entry) const { return edits_[entry]; }
    QComboBox* sourceList() const { return source_; }
    QComboBox* numberList() const { return numbers_; }
    QComboBox* axisList() const { return axes_; }
    QCheckBox* drawNumbers() const { return drawNumbers_; }
    QCheckBox* drawAxes() const { return drawAxes_; }
    QPushButton* cancelButton() const { return cancel_; }
    void SelectAll();
    void ClearAll();

  private:
    SetupFields Fields() const;
    void ShowColumns(const SetupFields& f);
    /// The full checks (or only the overlay questions); a failure is shown and focused.
    bool Validate(bool full);
    void Store(bool columns);

    FrameWindow& frame_;
    ImageWindow& image_;
    MeasureState& state_;
    std::array<QCheckBox*, kMeasureCount> checks_{};
    std::array<QLineEdit*, kMeasureCount> edits_{};
    QComboBox* source_ = nullptr;
    QComboBox* numbers_ = nullptr;
    QComboBox* axes_ = nullptr;
    QCheckBox* drawNumbers_ = nullptr;
    QCheckBox* drawAxes_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace orvel
