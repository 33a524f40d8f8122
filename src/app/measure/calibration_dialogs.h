#pragma once
// "Spatial Calibration" and "Intensity Calibration": the fields of an image's calibration,
// checked and applied on OK into the image's own calibration record. Points are typed here;
// picking them on the image is not offered yet.

#include <QDialog>
#include <array>

#include "measure/calibration.h"

class QButtonGroup;
class QLabel;
class QLineEdit;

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

    int mode() const;
    void SetMode(int mode);
    /// The aspect ratio as shown ("N/A" outside three-point mode, "???" when unsolvable).
    QString aspectText() const;

    QLineEdit *oldX, *oldY, *newX, *newY, *oldDistance, *newDistance;
    std::array<QLineEdit*, 3> pixelX{}, pixelY{}, calX{}, calY{};
    QLineEdit *lengthUnit, *areaUnit;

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

class IntensityCalibrationDialog : public QDialog {
    Q_OBJECT
  public:
    IntensityCalibrationDialog(FrameWindow& frame, ImageWindow& image, MeasureState& state,
                               QWidget* parent = nullptr);

    void accept() override;
    void reject() override;

    int kind() const;
    void SetKind(int kind);

    QLineEdit *level1, *level2, *value1, *value2, *pixelColumn, *userColumn, *unit;

  private:
    void Remember();

    FrameWindow& frame_;
    ImageWindow& image_;
    MeasureState& state_;
    QButtonGroup* kinds_;
};

}  // namespace orvel
