#pragma once
// "Spatial Calibration" and "Intensity Calibration": the fields of an image's calibration,
// checked and applied on OK into the image's own calibration record. The spatial dialog's
// pixel points can also be picked on the image: its Image button closes it, calibration mode
// collects the mode's points, and the dialog reopens with them filled in.

#include <QDialog>
#include <array>
#include <vector>

#include "core/image/calibration.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvel {

class FrameWindow;
class ImageWindow;
class MeasureState;

class SpatialCalibrationDialog : public QDialog {
    Q_OBJECT
  public:
    SpatialCalibrationDialog(FrameWindow& frame, ImageWindow& image, MeasureState& state,
                             QWidget* parent = nullptr);

    /// OK: checks the fields, applies the mode and stores the calibration; a failed check
    /// is shown and the dialog stays open.
    void accept() override;

    /// The result of the Image button: the dialog closed to pick points on the image.
    static constexpr int kPickResult = 2;
    /// Image: keeps the fields as they are (unchecked) and closes with kPickResult.
    void PickFromImage();
    /// Every edit field, in a fixed order (the order SpatialDialogState keeps them in).
    std::vector<QLineEdit*> fields() const;

    int mode() const;
    void SetMode(int mode);
    /// The aspect ratio as shown ("N/A" outside three-point mode, "???" when unsolvable).
    QString aspectText() const;

    QLineEdit *oldX, *oldY, *newX, *newY, *oldDistance, *newDistance;
    std::array<QLineEdit*, 3> pixelX{}, pixelY{}, calX{}, calY{};
    QLineEdit *lengthUnit, *areaUnit;
    QPushButton* imageButton;

  private:
    void Edited(int mode);
    void UpdateAspect();
    /// Reads the fields into `cal` and `edit`; 0 or the id of the first bad field.
    int ReadFields(Calibration& cal, CalibrationEdit& edit, QLineEdit** bad) const;

    FrameWindow& frame_;
    ImageWindow& image_;
    MeasureState& state_;
    Calibration cal_;
    QButtonGroup* modes_;
    QLabel* aspect_;
};

/// cmd::SpatialCalibration: runs the spatial dialog for `image`; after its Image button, enters
/// calibration mode, which reopens the dialog when it ends.
void RunSpatialCalibration(FrameWindow& frame, ImageWindow& image, MeasureState& state);

class IntensityCalibrationDialog : public QDialog {
    Q_OBJECT
  public:
    IntensityCalibrationDialog(FrameWindow& frame, ImageWindow& image, MeasureState& state,
                               QWidget* parent = nullptr);

    void accept() override;
    void reject() override;

    /// The result of the Image button: the dialog closed to pick grey levels on the image.
    static constexpr int kPickResult = 2;
    /// Image: for many points the pixel column must be valid (and, holding data already,
    /// confirmed); then the fields are remembered and the dialog closes with kPickResult.
    void PickFromImage();

    int kind() const;
    void SetKind(int kind);

    QLineEdit *level1, *level2, *value1, *value2, *pixelColumn, *userColumn, *unit;
    QPushButton* imageButton;

  private:
    void Remember();

    FrameWindow& frame_;
    ImageWindow& image_;
    MeasureState& state_;
    QButtonGroup* kinds_;
};

/// cmd::IntensityCalibration on an 8-bit grey image: runs the intensity dialog; after its Image
/// button, enters calibration mode picking grey levels, which reopens the dialog when it ends.
void RunIntensityCalibration(FrameWindow& frame, ImageWindow& image, MeasureState& state);

}  // namespace orvel
