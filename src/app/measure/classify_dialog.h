#pragma once
// "Classify Objects": training rows of two to four classes, up to three feature columns, the
// data rows and the results column; OK classifies the rows in the worksheet.

#include <QDialog>
#include <array>

#include "core/measure/classify_rows.h"

class QCheckBox;
class QLineEdit;

namespace orvel {

class FrameWindow;
class MeasureState;

class ClassifyDialog : public QDialog {
    Q_OBJECT
  public:
    ClassifyDialog(FrameWindow& frame, MeasureState& state, QWidget* parent = nullptr);

    /// Checks the fields (a failure is shown and the dialog stays open), classifies, stores
    /// the fields in the settings and closes. A run that needs more classes or features is
    /// reported and still stores and closes.
    void accept() override;

    std::array<QLineEdit*, 4> trainStart{}, trainEnd{};
    std::array<QCheckBox*, 2> classUsed{};  ///< classes 3 and 4
    std::array<QLineEdit*, 3> feature{};
    std::array<QCheckBox*, 2> featureUsed{};  ///< features 2 and 3
    QLineEdit *dataStart, *dataEnd, *results;

  private:
    /// The fields as numbers: an unchecked class or feature is 0, text that is no integer −1.
    ClassifyParams Params() const;
    void Store();

    FrameWindow& frame_;
    MeasureState& state_;
};

}  // namespace orvel
